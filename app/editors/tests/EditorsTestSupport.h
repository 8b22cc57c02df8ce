#pragma once
// Fakes and probes shared by the editors' tests.
#include "ILVPreview.h"
#include "LVEditGuard.h"

#include "CLVSlideshow.h"

#include <QColor>
#include <QPointer>
#include <QStringList>

#include <ostream>
#include <thread>

// Readable strings in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace edtest {

// Equal within rounding of 8-bit channels.
inline bool sameColour(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

// Whether another thread would find the slideshow's edit lock taken.
inline bool lockedElsewhere(CLVSlideshow& show)
{
    std::recursive_mutex* mutex = nullptr;
    {
        auto lock = show.editLock();
        mutex = lock.mutex();
    }
    bool taken = false;
    std::thread([&] {
        if (mutex->try_lock())
            mutex->unlock();
        else
            taken = true;
    }).join();
    return taken;
}

// A preview that logs the editors' calls ("setDecode", "seekTime 20000000", ...)
// and checks, as the real one does, that no guard is held.
class FakePreview : public ILVPreview {
public:
    QStringList log;
    IOVDecoderInterface* decode = nullptr;
    QPointer<QObject> target;
    LVPlayAction action;
    qint64 process = 0;

    void clearDecode() override
    {
        LVEditGuard::checkNotHeld("clearDecode");
        log << "clearDecode";
        decode = nullptr;
        target = nullptr;
        action = nullptr;
    }
    void setDecode(IOVDecoderInterface* source) override
    {
        LVEditGuard::checkNotHeld("setDecode");
        log << "setDecode";
        decode = source;
        target = nullptr;
        action = nullptr;
    }
    IOVDecoderInterface* getDecode() const override { return decode; }
    void seekTime(qint64 ticks) override
    {
        LVEditGuard::checkNotHeld("seekTime");
        log << QStringLiteral("seekTime %1").arg(ticks);
    }
    void pause() override
    {
        LVEditGuard::checkNotHeld("pause");
        log << "pause";
    }
    void stop() override
    {
        LVEditGuard::checkNotHeld("stop");
        log << "stop";
    }
    void setTarget(QObject* t) override
    {
        log << "setTarget";
        target = t;
    }
    void setAction(LVPlayAction a) override
    {
        log << "setAction";
        action = std::move(a);
    }
    QObject* getTarget() const override { return target; }
    qint64 getProcess() const override { return process; }
};

} // namespace edtest
