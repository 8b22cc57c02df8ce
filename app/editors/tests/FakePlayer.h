#pragma once
// A scripted player for the preview and audio dialog tests: it logs the
// calls, keeps a state as the real one does, and sends reports through the
// progress procedure it was made with, from the test or from a thread of
// its own.
#include <RADavederuz/COVPlayerControl.h>

#include <QStringList>

#include <atomic>
#include <mutex>
#include <thread>

namespace edtest {

class FakePlayer : public COVPlayerControl {
public:
    explicit FakePlayer(const OVPlayerParam& param) : m_param(param) {}
    ~FakePlayer() override
    {
        stopReporting();
        if (onDestroy)
            onDestroy();
    }

    QStringList log;
    std::function<void()> onDestroy;
    // Optional hook run inside UnLoad, e.g. to send a stale report first.
    std::function<void()> onUnLoad;
    bool seekSucceeds = true;
    int state = OV_PLAYER_STATE_EMPTY;
    IOVDecoderInterface* source = nullptr;
    COVRect lastRect;
    const OVPlayerParam& param() const { return m_param; }

    bool UnLoad() override
    {
        add("UnLoad");
        if (onUnLoad)
            onUnLoad();
        source = nullptr;
        state = OV_PLAYER_STATE_EMPTY;
        return true;
    }
    bool SetPlaySource(IOVDecoderInterface* s, const COVEditContext*) override
    {
        add(s ? "SetPlaySource" : "SetPlaySource null");
        source = s;
        state = s ? OV_PLAYER_STATE_STOPPED : OV_PLAYER_STATE_EMPTY;
        return true;
    }
    bool Seek(int64_t t) override
    {
        add(QStringLiteral("Seek %1").arg(t));
        return seekSucceeds;
    }
    bool Play() override
    {
        add("Play");
        state = OV_PLAYER_STATE_PLAYING;
        return true;
    }
    bool Pause() override
    {
        add("Pause");
        state = OV_PLAYER_STATE_PAUSED;
        return true;
    }
    bool Stop() override
    {
        add("Stop");
        state = OV_PLAYER_STATE_STOPPED;
        return true;
    }
    int GetPlayerState() override { return state; }
    bool ResizeView(COVRect rect) override
    {
        lastRect = rect;
        return true;
    }
    bool setHiddenView(bool hidden) override
    {
        add(hidden ? "Hide" : "Show");
        return true;
    }
    bool WaitForIdle(int) override { return true; }
    int64_t GetFramesShown() override { return 0; }
    int64_t GetFramesDropped() override { return 0; }

    // Sends one report now, on the calling thread.
    void report(int32_t code, int64_t value = 0)
    {
        OVPlayerMessage m{};
        m.code = code;
        m.value = value;
        m_param.progress(&m, m_param.user);
    }
    // Sends count position reports 0, 1, 2 ... from a thread of its own.
    void startReporting(int count, bool endless = false)
    {
        stopReporting();
        m_stop = false;
        m_thread = std::thread([this, count, endless] {
            for (int i = 0; (endless || i < count) && !m_stop; ++i)
                report(OV_PLAYER_MSG_POSITION, i);
        });
    }
    void stopReporting()
    {
        m_stop = true;
        joinReporting();
    }
    // Waits until the reporting thread has sent all it was asked to.
    void joinReporting()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void add(const QString& s)
    {
        std::lock_guard<std::mutex> l(m_logLock);
        log << s;
    }
    OVPlayerParam m_param;
    std::mutex m_logLock;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

} // namespace edtest
