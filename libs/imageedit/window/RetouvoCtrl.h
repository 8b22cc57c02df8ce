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
#include "OVImageView.h"
#include "RetouvoExport.h"
#include "RetouvoView.h"

#include <CMyOVFont.h>

#include <QColor>
#include <QFont>

#include <functional>
#include <optional>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QDialog>

#include <memory>

class COVBmpEffect;
class CRetouvoContext;
class CRetouvoOrder;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QWidget;
class RetouvoCustomView;
class RetouvoEffectList;

class RETOUVO_WINDOW_EXPORT RetouvoCtrl : public QObject, public RetouvoViewDelegate, public OVImageView_Delegate {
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

    // Effect panel: open, OK (also a double click on an item), Cancel, and
    // the two sliders. Slot 0 is "None", slot k the catalogue's effect k - 1;
    // the slots keep their values for the controller's life.
    static constexpr int kEffectSlots = 16;
    void setImageEffect();
    void effectViewClickOK();
    void effectViewClickCancel();
    void effectSliderShow();
    void effectScdSlider();
    // What the effect list asks and reports.
    QString effectTitleAtIndex(int index) const;
    QImage effectImageAtIndex(int index) const;
    bool isSelectedEffect(int index) const { return index == m_selectIndex; }
    void selectEffect(int index);
    int selectedEffect() const { return m_selectIndex; }
    COVBmpEffect* bmpEffectInfo() const { return m_bmpEffectInfo; }
    COVBmpEffect* effectSlot(int index) const;
    // The preview box the list shows each picture in.
    static QSize effectPreviewSize();
    QWidget* effectView() const { return m_effectView; }
    QWidget* effectList() const;
    // which: 0 the first parameter, 1 the second.
    QSlider* effectSlider(int which) const { return which == 0 ? m_slider : m_effectScdSlider; }
    QLabel* effectParamName(int which) const { return which == 0 ? m_effectName : m_effectScdParam; }
    bool effectBuffersHeld() const { return !m_effectInput.isNull(); }

    // Text tool: open, Add, Delete text, OK, and the field's own action (Return).
    void setImageText();
    void addText();
    void deleteText();
    void addTextClickOk();
    void refreshTextField();
    // Style: family box, size box, colour button, Bold (tag 1) and Italic (tag 2).
    void textFontChange();
    void textSizeChange();
    void textColor();
    void setTextStyle(int tag);
    // The taken-up text gets the family, size (points on screen), colour and trait mask.
    void textChanged(const QString& family, int size, const QColor& colour, unsigned mask);
    // Whether family has a real face that is bold and not italic (trait 2) or
    // italic and not bold (trait 1). Tests replace it.
    using FaceTest = std::function<bool(const QString& family, int trait)>;
    void setFaceTest(FaceTest test) { m_faceTest = std::move(test); }
    static bool fontIsSupportBold_Italic(const QString& family, int trait);

    QComboBox* fontBox() const { return m_fontName; }
    QComboBox* sizeBox() const { return m_fontSize; }
    QWidget* textView() const { return m_textView; }
    QLineEdit* textFieldWidget() const { return m_textField; }
    OVImageView* moveTextView() const { return m_moveTextView; }
    QPushButton* boldButton() const { return m_fontStyleBoldBtn; }
    QPushButton* italicButton() const { return m_fontStyleItalicBtn; }
    QPushButton* deleteTextButton() const { return m_deleteTextBtn; }
    int editIndex() const { return m_editIndex; }
    bool isAddText() const { return m_isAddText; }
    unsigned fontTraitMask() const { return m_fontTraitMask; }
    QColor currentTextColor() const { return m_textColor; }
    COVRectEx textViewShowRect() const { return m_textViewShowRect; }
    // The field's frame on the canvas (lower-left), and where its string stands.
    COVRectEx textFieldFrame() const { return m_fieldFrame; }
    COVRectEx stringRectInTextField() const;
    double fieldTempSpace() const;
    // Canvas points per pixel of the whole picture.
    double canvasScale() const { return m_imageScaling * m_pictureScale; }
    // The enabled text order under a canvas point, the last one first; -1 none.
    int getTextOrderIndexByPoint(const COVPointEx& point) const;

    // Text preview protocol.
    COVRectEx OVImageView_Delegate_getDrawRect(OVImageView* view) override;
    QImage OVImageView_Delegate_getImage(OVImageView* view) override;
    bool OVImageView_Delegate_ChangePostion(const COVSizeEx& offset, OVImageView* view) override;
    void OVImageView_Delegate_doubleClick(OVImageView* view) override;
    // The selected caption shows only over the picture, as the rendered one does.
    std::optional<COVRectEx> OVImageView_Delegate_getClipRect(OVImageView* view) override;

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
    QLineEdit* textField() override { return m_textField; }
    void setDrawImage(const QImage& image) override { m_drawImage = image.copy(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Asks whether to keep the changes: 0 OK, anything else Cancel. Tests
    // script the answer.
    virtual int askToKeepChanges();
    // Runs the colour dialog (alpha shown); nullopt when cancelled.
    virtual std::optional<QColor> askTextColor(const QColor& current);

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
    void buildEffectStrip(QWidget* strip, QHBoxLayout* row);
    void buildTextStrip(QWidget* strip, QHBoxLayout* row);
    void createEffectsImage();
    void fillEffectInfo(const QImage& rendered);
    void releaseEffectInfo();
    void setEffectItemValue(int index);
    // Sets parameters 0 (and 1 with count 2) of the slot and redraws its preview.
    void changeItemEffectWithParamValue(int slot, const int* values, int count);
    void applyToPreview(int slot);
    void showEffectPanel(bool on);
    void mouseClicked(int clicks, int index);
    void addTextFieldView(const COVPointEx& point);
    void textFieldShow(const COVRectEx& pictureRect);
    void reframeViewOfShowText(int index);
    void endTextFieldEdit();
    void endDragText();
    void setFontStyleByIndex(int index);
    void setFontStyleBtnStatus(const QString& family);
    // The field: font from family, points and mask; frame lower-left on the canvas.
    void setFieldFont(const QString& family, double points, unsigned mask);
    void setFieldColor(const QColor& colour);
    void placeField(const COVRectEx& frame);
    void sizeFieldToFit();
    COVSizeEx fieldStringSize() const;
    CMyOVFont fontRecordFromField() const;
    class CRetouvoTextOrder* textOrder(int index) const;
    void selectSize(int points);
    // The canvas was laid out again: the field and the preview follow the picture.
    void followPicture();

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
    QWidget* m_effectView = nullptr;
    QLabel* m_effectName = nullptr;
    QLabel* m_effectScdParam = nullptr;
    QSlider* m_slider = nullptr;
    QSlider* m_effectScdSlider = nullptr;
    std::unique_ptr<RetouvoEffectList> m_imageListView;
    QWidget* m_textView = nullptr;
    QComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
    QPushButton* m_fontStyleBoldBtn = nullptr;
    QPushButton* m_fontStyleItalicBtn = nullptr;
    QPushButton* m_deleteTextBtn = nullptr;
    QLineEdit* m_textField = nullptr;
    OVImageView* m_moveTextView = nullptr;
    int m_editIndex = -1;
    bool m_textIsAdd = false;
    bool m_isAddText = false;
    COVRectEx m_textViewShowRect;
    COVRectEx m_fieldFrame;
    double m_tempSpace = 0;
    COVPointEx m_textAnchor; // where the picture stood when the two frames above were set
    QString m_defaultFamily;
    double m_defaultPoints = 18;
    unsigned m_fieldMask = 0;
    QColor m_defaultColor = Qt::black;
    QColor m_textColor = QColor(15, 15, 19);
    QColor m_fieldColor = QColor(15, 15, 19);
    unsigned m_fontTraitMask = 0;
    FaceTest m_faceTest;
    COVBmpEffect* m_bmpEffectList[kEffectSlots] = {};
    COVBmpEffect* m_bmpEffectInfo = nullptr;
    int m_selectIndex = -1;
    QList<QImage> m_effectImage;
    // The rendered picture as 4-byte pixels (fourth byte unused), and the
    // output of one effect over it.
    QImage m_effectInput;
    QImage m_effectOutput;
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
