/*
 * Runs a job on a worker executor, then hands its completion back to the GUI thread through a
 * queued call on the application object.
 */
#include "DesignSystem/AfterWork.hpp"

#include <QCoreApplication>
#include <QMetaObject>

namespace ostrel {

void afterWork(Executor* worker, std::function<void()> work, std::function<void()> done) {
    if (!worker) {
        work();
        if (done) done();
        return;
    }
    worker->post([work = std::move(work), done = std::move(done)] {
        work();
        // The application object outlives every worker job.
        if (done) QMetaObject::invokeMethod(QCoreApplication::instance(), done, Qt::QueuedConnection);
    });
}

}  // namespace ostrel
