#pragma once
// The child widget that shows the player's latest picture, scaled to fit with
// black bars. Lives on the main thread; the worker hands pictures over
// through its FrameSlot, which outlives the widget safely.
#include <QImage>
#include <QWidget>

#include <memory>
#include <mutex>

class COVPlayerView : public QWidget {
public:
    // Shared between the widget and the worker thread.
    class FrameSlot {
    public:
        // Any thread: keeps a copy-on-write reference to image (a null image
        // shows black) and asks the widget, if it still exists, to repaint.
        void Present(const QImage& image, double pixelAspect);
        void Take(QImage* image, double* pixelAspect);

    private:
        friend class COVPlayerView;
        std::mutex m_mutex;
        QImage m_image;
        double m_pixelAspect = 1.0;
        COVPlayerView* m_view = nullptr;
    };

    explicit COVPlayerView(QWidget* parent);
    ~COVPlayerView() override;

    std::shared_ptr<FrameSlot> Slot() const { return m_slot; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<FrameSlot> m_slot;
};
