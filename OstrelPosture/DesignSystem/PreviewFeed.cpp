/*
 * Hands camera frames from the capture thread to the GUI thread without building a backlog. The
 * tap holds the Shared block by shared_ptr. While anyone is subscribed, it publishes each frame
 * into the latest-value slot and posts at most one queued takeNewest at a time, gated by
 * handOffPending. takeNewest clears that flag, takes the newest frame, converts it to an image and
 * restarts the stale timer. Subscriptions count subscribers, and the one that takes the count to
 * zero empties the slot and drops the picture.
 */
#include "DesignSystem/PreviewFeed.hpp"

#include <QMetaObject>
#include <atomic>
#include <cstring>
#include <mutex>

#include "Foundation/LatestValue.hpp"

namespace ostrel {

// What the tap shares with the feed; it outlives the feed when the camera source still holds the tap.
struct PreviewFeed::Shared {
    // The number of live Subscriptions; at zero the tap copies nothing.
    std::atomic<int> subscribers{0};
    // True from the tap's post until takeNewest starts; frames arriving in between only replace
    // the slot's content.
    std::atomic<bool> handOffPending{false};
    std::atomic<std::uint64_t> copied{0};
    LatestValue<ModelInputFrame> slot;
    // The feed while it exists; the tap posts to it only under this lock, and the feed clears it before it goes.
    std::mutex receiverMutex;
    PreviewFeed* receiver = nullptr;
};

PreviewFeed::PreviewFeed(TimerFactory& timers, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()), staleTimer_(timers.makeTimer()) {
    // The destructor clears this under receiverMutex, so a tap on the capture thread never posts
    // to a destroyed feed.
    shared_->receiver = this;
}

PreviewFeed::~PreviewFeed() {
    std::lock_guard lock(shared_->receiverMutex);
    shared_->receiver = nullptr;
}

PreviewFeed::FrameTap PreviewFeed::tap() const {
    return [shared = shared_](const ModelInputFrame& frame) {
        if (shared->subscribers.load() == 0) return;
        shared->slot.publish(frame);
        shared->copied.fetch_add(1);
        // exchange returns the old flag, so only the call that turns it from false to true posts.
        if (shared->handOffPending.exchange(true)) return;  // a hand-off on its way will take this one too
        std::lock_guard lock(shared->receiverMutex);
        if (!shared->receiver) return;
        PreviewFeed* feed = shared->receiver;
        QMetaObject::invokeMethod(
            feed, [feed] { feed->takeNewest(); }, Qt::QueuedConnection);
    };
}

void PreviewFeed::takeNewest() {
    // Cleared before the take, so a frame published just after the take posts a new hand-off
    // instead of waiting in the slot.
    shared_->handOffPending.store(false);
    std::optional<ModelInputFrame> frame = shared_->slot.take();
    // The last subscriber may have left while this call was queued.
    if (!frame || shared_->subscribers.load() == 0) return;
    QImage picture = imageOf(frame->rgb);
    if (picture.isNull()) return;
    setPicture(std::move(picture));
    // Each new picture restarts the countdown; 2 s with no picture clears it.
    staleTimer_->start(staleAfterS, false, [this] { setPicture({}); });
}

void PreviewFeed::setPicture(QImage picture) {
    latest_ = std::move(picture);
    emit pictureChanged();
}

PreviewFeed::Subscription PreviewFeed::subscribe() {
    shared_->subscribers.fetch_add(1);
    return Subscription(this);
}

void PreviewFeed::unsubscribe() {
    // fetch_sub returns the old count, so only the call that takes it from 1 to 0 clears anything.
    if (shared_->subscribers.fetch_sub(1) != 1) return;
    // Empties the slot so a hand-off still queued, or a later subscriber, finds no old frame.
    shared_->slot.take();
    staleTimer_->stop();
    if (!latest_.isNull()) setPicture({});
}

int PreviewFeed::subscriberCount() const {
    return shared_->subscribers.load();
}

std::uint64_t PreviewFeed::copiedFrames() const {
    return shared_->copied.load();
}

QImage PreviewFeed::imageOf(const FrameBuffer& frame) {
    if (frame.width <= 0 || frame.height <= 0) return {};
    const auto rowBytes = static_cast<std::size_t>(frame.width) * 3;
    // Rows are packed at 3 bytes per pixel; for example 640 x 480 must be exactly 921600 bytes.
    if (frame.rgb.size() != rowBytes * static_cast<std::size_t>(frame.height)) return {};
    QImage image(frame.width, frame.height, QImage::Format_RGB888);
    for (int y = 0; y < frame.height; ++y) {
        // Copied row by row because QImage pads each scan line to a multiple of 4 bytes: a 641-px
        // row is 1923 bytes of source but takes 1924 in the image.
        std::memcpy(image.scanLine(y), frame.rgb.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
    }
    return image;
}

PreviewFeed::Subscription& PreviewFeed::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // Releases this subscription's own hold before taking over the other's.
        reset();
        feed_ = std::exchange(other.feed_, nullptr);
    }
    return *this;
}

void PreviewFeed::Subscription::reset() {
    // QPointer is null once the feed is destroyed; then there is no count left to lower.
    if (PreviewFeed* feed = feed_.data()) feed->unsubscribe();
    feed_ = nullptr;
}

}  // namespace ostrel
