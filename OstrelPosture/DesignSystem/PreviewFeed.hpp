#pragma once
#include <QImage>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

#include "DesignSystem/Timer.hpp"
#include "Domain/ModelOutput.hpp"

namespace ostrel {

// The live camera picture for the interface, taken from the engine's own capture (there is one stream per camera).
// The composition installs tap() once as the camera source's frame tap. The tap runs on the capture thread for
// every paced frame; it copies a frame only while someone is subscribed, keeps only the newest in a latest-value
// slot and hands it to the GUI thread with one queued call at a time. Frames stay in memory. A picture older than
// staleAfterS is dropped, so a stopped camera never leaves a frozen frame on screen.
class PreviewFeed : public QObject {
    Q_OBJECT
public:
    static constexpr double staleAfterS = 2.0;
    using FrameTap = std::function<void(const ModelInputFrame&)>;

    explicit PreviewFeed(TimerFactory& timers = QtTimerFactory::shared(), QObject* parent = nullptr);
    ~PreviewFeed() override;

    // The frame tap. Safe on any thread; it may outlive the feed, and then does nothing.
    FrameTap tap() const;

    // While a subscription lives, frames are copied and shown; when the last one ends the slot is emptied and the
    // picture dropped.
    class Subscription {
    public:
        Subscription() = default;
        ~Subscription() { reset(); }
        Subscription(Subscription&& other) noexcept : feed_(std::exchange(other.feed_, nullptr)) {}
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        void reset();
        bool active() const { return !feed_.isNull(); }

    private:
        friend class PreviewFeed;
        explicit Subscription(PreviewFeed* feed) : feed_(feed) {}
        QPointer<PreviewFeed> feed_;
    };
    Subscription subscribe();
    int subscriberCount() const;

    // The newest picture on the GUI thread; null when there is none or it went stale.
    const QImage& latest() const { return latest_; }
    // How many frames the tap has copied in all.
    std::uint64_t copiedFrames() const;

    // A camera frame as an image (a copy); null when its buffer does not match its size.
    static QImage imageOf(const FrameBuffer& frame);

signals:
    void pictureChanged();

private:
    struct Shared;
    void unsubscribe();
    void takeNewest();
    void setPicture(QImage picture);

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<Timer> staleTimer_;
    QImage latest_;
};

}  // namespace ostrel
