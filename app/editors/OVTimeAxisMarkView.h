#pragma once
// The track header column: a 50-point column kept at the visible left edge of
// the timeline, with an icon for the ruler band and for each track and
// separator lines matching the ruler's. The frontmost child of the ruler;
// clicks and drags pass through to the ruler. Main thread only.
#include <OVCoreLib/OVGeometry.h>

#include <QImage>
#include <QWidget>

#include <cstdint>

class OVTimeAxisMarkView;

class OVTimeAxisMarkViewDelegate {
public:
    virtual ~OVTimeAxisMarkViewDelegate() = default;
    virtual COVPointEx OVTimeAxisMarkViewDelegate_getShowPoint(OVTimeAxisMarkView*) = 0;
    virtual COVSizeEx OVTimeAxisMarkViewDelegate_getShowSize(OVTimeAxisMarkView*) = 0;
    virtual double OVTimeAxisMarkViewDelegate_getTimeLineHeight(OVTimeAxisMarkView*) = 0;
    virtual QImage OVTimeAxisMarkViewDelegate_gettimeLineMarkImage(OVTimeAxisMarkView*) = 0;
    virtual int64_t OVTimeAxisMarkViewDelegate_getTrackCount(OVTimeAxisMarkView*) = 0;
    virtual double OVTimeAxisMarkViewDelegate_getTrackHeight(int64_t track, OVTimeAxisMarkView*) = 0;
    virtual QImage OVTimeAxisMarkViewDelegate_getTrackMarkImage(int64_t track, OVTimeAxisMarkView*) = 0;
};

class OVTimeAxisMarkView : public QWidget {
    Q_OBJECT
public:
    explicit OVTimeAxisMarkView(QWidget* parent = nullptr);
    ~OVTimeAxisMarkView() override;

    void setDelegate(OVTimeAxisMarkViewDelegate* delegate) { m_delegate = delegate; }
    // Follows the delegate's point and size; the geometry is set only when it changes.
    void resetFrame();
    // The box an icon is drawn in.
    COVSizeEx drawMarkImageSize() const { return m_drawMarkImageSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OVTimeAxisMarkViewDelegate* m_delegate = nullptr;
    COVSizeEx m_drawMarkImageSize{45, 20};
};
