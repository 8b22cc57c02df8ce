#pragma once
// The photo editor window's controller: opens a modal window on one picture
// slide and edits the slide's edit history in place. Every accepted action
// appends one order; after each change the whole history is replayed over
// the controller's own copy of the picture and shown on the canvas.
//
// The picture handed over is the one decoded for display, with its scale
// relative to the whole upright picture; orders stay in whole-picture
// coordinates and every render passes that scale to the replay.
//
// A session is begin() plus the modal loop (startWithCGImage does both);
// closing (the close button or Escape) asks whether to keep the changes when
// Save is enabled, drops or keeps them, and resets every tool. The window
// takes no lock: its callers hold the slideshow still for the session.
// Main thread only.
#include "RetouvoExport.h"
#include "RetouvoView.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

class CRetouvoContext;
class CRetouvoOrder;
class QLabel;
#include <QDialog>
class QPushButton;
class QScrollArea;
class QWidget;
class RetouvoCustomView;

class RETOUVO_WINDOW_EXPORT RetouvoCtrl : public QObject, public RetouvoViewDelegate {
    Q_OBJECT
public:
    RetouvoCtrl();
    ~RetouvoCtrl() override;

    // Runs a whole session modally; returns when the window has closed. A
    // null context returns at once and shows nothing.
    void startWithCGImage(const QImage& picture, CRetouvoContext* context, double pictureScale = 1.0);
    // The first half of a session: the window set up and shown, no loop run.
    // False (nothing shown) for a null context.
    bool begin(const QImage& picture, CRetouvoContext* context, double pictureScale = 1.0);

    // The Save button: disabled text orders go, the kept count moves on.
    void saveImageContext();
    // The closing steps; ends the modal loop. Always true.
    bool windowShouldClose();
    // After a tool's OK: the history as it now stands is the rotate tool's
    // Reset point, and Save follows whether any order exists.
    void noteAcceptedAction();
    // Replays the history over the unedited picture into the shown picture.
    void setReturnImage();

    // Crop tool: open, OK, Cancel (the canvas's double click also accepts).
    void setImageCrop();
    void cropClickOk();
    void cropClickCancel();
    // Rotate strip: open; tag 0 turns -90, 1 +90; tag 2 flips left-right, 3 top-bottom; Reset; OK.
    void loadRotateView();
    void setImagerotate(int tag);
    void setImageFlip(int tag);
    void rotateReset();
    void rotateOk();
    // The crop fields as shown (whole numbers): x, y, width, height.
    QStringList cropFields() const;
    bool rotateResetEnabled() const;
    QWidget* cropView() const { return m_cropView; }
    QWidget* rotateView() const { return m_rotateView; }

    QImage image() const { return m_drawImage; }
    double imageScaling() const { return m_imageScaling; }
    double pictureScale() const { return m_pictureScale; }
    int oldOrderCount() const { return m_oldOrderCount; }
    int tempOrderCount() const { return m_tempOrderCount; }
    bool saveEnabled() const;
    QDialog* window() const { return m_window; }
    RetouvoView* canvas() const { return m_editView; }
    QWidget* mainMenuView() const { return m_mainMenuView; }

    // Canvas protocol.
    QImage getDrawImage() override { return m_drawImage; }
    double getImageScaling() override { return m_imageScaling; }
    COVRectEx getScrollViewRect() override;
    void setHasHorizontalScroll(bool on) override;
    void setHasVerticalScroll(bool on) override;
    bool getisDraw() override { return m_isDraw; }
    void viewClick_withClickCount(const COVPointEx& point, int count) override;
    void doubleClickCropImage() override;
    void setCropRectInfo(const COVRectEx& rect) override;
    void setDrawText(bool on) override { m_isDraw = on; }
    QLineEdit* textField() override { return nullptr; }
    void setDrawImage(const QImage& image) override { m_drawImage = image.copy(); }

protected:
    // Asks whether to keep the changes: 0 OK, anything else Cancel. Tests
    // script the answer.
    virtual int askToKeepChanges();

private:
    void loadWindow();
    void showStrip(QWidget* strip);
    // Appends an order made for the picture as shown now, in whole-picture coordinates.
    void appendOrder(CRetouvoOrder* order);
    // The canvas's crop rectangle in whole-picture pixels, inside the picture.
    COVRectEx cropRectInPicture() const;
    void acceptCrop();
    void removeDisabledTextOrders();
    void resetTools();

    QPointer<QDialog> m_window;
    RetouvoCustomView* m_content = nullptr;
    QScrollArea* m_scrollView = nullptr;
    RetouvoView* m_editView = nullptr;
    QWidget* m_mainMenuView = nullptr;
    QPushButton* m_saveBtn = nullptr;
    QWidget* m_cropView = nullptr;
    QWidget* m_rotateView = nullptr;
    QLabel* m_cropFields[4] = {};
    QPushButton* m_rotateResetBtn = nullptr;
    CRetouvoContext* m_imageEditCtx = nullptr;
    QImage m_invariantImage;
    QImage m_drawImage;
    double m_imageScaling = 1;
    double m_pictureScale = 1;
    int m_oldOrderCount = 0;
    int m_tempOrderCount = 0;
    bool m_isDraw = false;
    bool m_closing = false;
};
