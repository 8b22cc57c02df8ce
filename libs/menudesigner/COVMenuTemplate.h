#pragma once
// One page of a DVD menu, and one template of the library (a page is a copy of
// a template). A page has a 16:9 background and, made on demand, a 4:3 one,
// navigation buttons, title frames, a page title and optional music.
//
// The page is also a media source: its rendered picture (the page image) as
// 25 frames a second for the page length or its music's, the longer, with its
// music or silence.
// Clones are pulled on converter threads while the page stays on the main
// thread: each clone owns its frames, music decoder and clocks; what it shares
// with its source (the page image, element thumbnails) is only read.
#include "COVMenuBackground.h"
#include "COVMenuButton.h"
#include "COVMenuFrame.h"

#include "OVCodecs/COVDecoder.h"
#include "OVCodecs/COVOwnSource.h"
#include "OVCoreLib/COVList.h"

#include <memory>
#include <string>

class PALLENOR_EXPORT COVMenuTemplate : public COVMenuItem, public COVOwnSource {
public:
    explicit COVMenuTemplate(const COVRectEx& rect);
    // Shares the page image and thumbnails, copies elements and texts; the
    // copy has its own (unstarted) music decoder, its own page frame drawn from
    // the page image, a fresh silence clock and its first-frame flag set.
    COVMenuTemplate(const COVMenuTemplate& other);
    COVMenuTemplate& operator=(const COVMenuTemplate&) = delete;
    ~COVMenuTemplate() override;

    // Element face.
    void setImageID(const char* id) override { copyText(m_imageID, id); }
    const char* getImageID() const override { return m_imageID; }
    QImage getImage() override { return m_image; }
    void setImage(const QImage& image) override { m_image = image; }
    QImage getThumbnail() const override { return m_thumbnail; }
    void setThumbnail(const QImage& image) override { m_thumbnail = image; }
    void setCategory(unsigned char c) override { m_category = c; }
    unsigned char getCategory() override { return m_category; }
    void Clear() override;
    void ReleaseRealImage() override { m_image = QImage(); }
    void setPositionX(long double v) override { m_rect.x = static_cast<double>(v - m_rect.w / 2); }
    void setPositionY(long double v) override { m_rect.y = static_cast<double>(v - m_rect.h / 2); }

    // Page pixel size: 852 x 480 for 16:9, 768 x 576 for 4:3, whatever the norm;
    // 0xFFFFFFFF for another aspect value.
    unsigned int getSYWidth() const;
    unsigned int getSYHeight() const;
    // Whole seconds: 1 for the empty page, else 10.
    int menuLength() const { return m_noneMenu ? 1 : 10; }

    COVFont getFont() const { return m_font; }
    COVFont* fontPtr() { return &m_font; }
    void setFont(const COVFont& f) { m_font = f; }
    COVList* getFrame() { return m_frames.get(); }
    COVList* getButton() { return m_buttons.get(); }
    COVMenuFrame* frameAt(int i) const;
    COVMenuButton* buttonAt(int i) const;
    int getNuberOfFrame() const { return m_framesPerPage; }
    void setNuberOfFrame(int n) { m_framesPerPage = n; }
    COVRectEx getFontRect() const { return m_fontRect; }
    void setFontRect(const COVRectEx& r) { m_fontRect = r; }
    const char* getDescribe() const { return m_describe; }
    // Null is ignored; at most 127 bytes, cut on a character boundary.
    void setDescribe(const char* text);
    bool IsDefaultDescribe() const { return m_defaultDescribe; }
    void setIsDefaultDescribe(bool b) { m_defaultDescribe = b; }
    std::string getFontDescribe() const;
    void setBeEdited(bool b) { m_edited = b; }
    bool getBeEdited() const { return m_edited; }
    void setIsNoneMenu(bool b) { m_noneMenu = b; }
    bool getIsNoneMenu() const { return m_noneMenu; }
    const char* getAudioName() const { return m_audioName; }
    void setReLoadFrame(bool b) { m_reloadFrame = b; }
    bool getReLoadFrame() const { return m_reloadFrame; }
    // Stores the value only; switchTemplateScale rescales.
    void setPixAspect(OVPixAspect a) { m_aspect = a; }
    OVPixAspect getPixAspect() const { return m_aspect; }
    void setNorm(OVNorm n) { m_norm = n; }
    OVNorm getNorm() const { return m_norm; }
    COVRectEx getTemplateRect() const { return m_rect; }
    void setTemplateRect(const COVRectEx& r) { m_rect = r; }
    COVMenuBackground* getBackground16x9() const { return m_background16x9.get(); }
    COVMenuBackground* getBackground4x3() const { return m_background4x3.get(); }

    // Replace the own lists by copies of list's elements.
    void setButton(const COVList* list);
    void setFrame(const COVList* list);
    // Unused forms kept for callers of the old interface: always null / no effect.
    COVList* getMenuBackgroundList() { return nullptr; }
    COVList* getMenuButtonList() { return nullptr; }
    COVList* getMenuFrameList() { return nullptr; }
    void scaleDimension(double, double) {}

    // Backgrounds.
    COVMenuBackground* getBackground(const COVRectEx& rect);
    void setupBackground4x3(const COVRectEx& rect);
    void setBackgroundID4x3(const char* id, const COVRectEx& rect);
    void setBackgroundImage4x3(const QImage& image, const COVRectEx& rect);
    void setBackground(const COVMenuBackground& background, OVPixAspect aspect);

    // Music. A path longer than 1023 bytes is cut (on a character boundary) with a log line.
    void setAudioName(const char* path);
    bool InitDecoder(const char* path);
    COVDecoder* GetDecoder();
    void ReleaseAudioStream();

    // Rescales from one edit size to another (see the designer's rules).
    void scaleDimension(double oldW, double oldH, double newW, double newH, bool stretch);
    void switchTemplateScale(OVPixAspect aspect, COVSizeEx size4x3, COVSizeEx size16x9);
    // The template's library picture: background, buttons and frames composed
    // at the background rectangle's size; missing thumbnails are loaded first.
    QImage combiningImage(COVMenuBackground* background, COVList* buttons, COVList* frames);

    // Media source.
    int GetAudioStreamCount() override { return 1; }
    bool SetVideoStreamIndex(int index) override { return index == 0; }
    bool SetAudioStreamIndex(int index) override;
    bool AudioStreamValidate() override;
    double GetVideoTimebase() override { return 10000000.0; }
    double GetAudioTimebase() override;
    int64_t GetAudioTimeStamp(int64_t t) override;
    int GetVideoCodecWidth() override { return 784; }
    int GetVideoCodecHeight() override { return 441; }
    int GetVideoDisplayWidth() override { return 784; }
    int GetVideoDisplayHeight() override { return 441; }
    double GetVideoFrameRate() override { return 25.0; }
    int64_t GetVideoFrameDuration() override { return 400000; }
    int GetVideoFrameDen() override { return 25; }
    int GetVideoFrameNum() override { return 1; }
    int GetVideoBitrate() override { return 5000; }
    // The page's file: its music when that is longer than the page, so the
    // picture never stops while the music plays on.
    int64_t GetVideoLength() override { return GetFileLength(); }
    const char* GetAudioCodecName() override;
    int GetAudioSampleRate() override;
    int GetAudioSampleChannel() override;
    int GetAudioSampleFormat() override;
    int GetAudioBitrate() override;
    int GetAudioBytesPerSec() override;
    int64_t GetAudioLength() override;
    int64_t GetFileLength() override;
    IOVDecoderInterface* Clone() override;
    COVVideoFrame* getThumbnailFrame() override { return m_pageFrame.get(); }
    COVVideoFrame* GetNextVideoFrame() override;
    COVAudioFrame* GetNextAudioFrame() override;
    bool SeekMediaFile(int64_t t) override;
    bool StartDecoder() override { return true; }

    // Draws the page image over the whole frame; false without a page image.
    bool createImageForFrame(COVVideoFrame* frame);
    // Makes the page frame (anew when reLoader) and draws the page into it.
    bool InitDVDFrame(bool reLoader);

private:
    int64_t pageTicks() const { return static_cast<int64_t>(menuLength()) * 10000000; }
    void resetAudioFrame(COVAudioFrame* frame);
    void make4x3From16x9(const COVRectEx& rect);

    char m_imageID[128] = {0};
    QImage m_image;
    QImage m_thumbnail;
    COVRectEx m_rect;
    std::unique_ptr<COVMenuBackground> m_background16x9;
    std::unique_ptr<COVMenuBackground> m_background4x3;
    std::unique_ptr<COVList> m_buttons;
    std::unique_ptr<COVList> m_frames;
    int m_framesPerPage = 0;
    COVFont m_font;
    COVRectEx m_fontRect;
    char m_describe[128] = "add title";
    bool m_defaultDescribe = true;
    unsigned char m_category = 1;
    OVPixAspect m_aspect = OV_PIX_ASPECT_16X9;
    OVNorm m_norm = OV_NORM_NTSC;
    bool m_edited = false;
    bool m_noneMenu = false;
    int64_t m_silenceClock = 0;
    COVAudioFrame m_audioFrame;
    char m_audioName[1024] = {0};
    std::unique_ptr<COVDecoder> m_decoder;
    std::unique_ptr<COVVideoFrame> m_pageFrame;
    bool m_reloadFrame = true;
    bool m_firstFrame = true;
};
