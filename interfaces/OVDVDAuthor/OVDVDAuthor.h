#pragma once
// Authors a DVD-Video folder (VIDEO_TS and AUDIO_TS) from multiplexed menu
// files and title files, over the dvdauthor program; and the tables of DVD
// languages and of countries with their television standard.
//
// The records are plain values; the author copies every record it is given.
// One authoring at a time: the caller serialises set-up and doDVDAuthor.
// Menu files of a 16:9 DVD carry two button subpicture streams, 0 for the
// widescreen display and 1 for the letterbox one (COVSpumux::SetWidescreen).
#include "OVCodecs/OVDVDTypes.h"
#include "OVCoreLib/COVObject.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#define OVDVDAUTHOR_EXPORT __attribute__((visibility("default")))

class COVProcessRunner;

enum AuthorButtonType : int {
    OV_AUTHOR_BUTTON_PLAY_TITLE = 0, // plays the title given by the target
    OV_AUTHOR_BUTTON_JUMP_MENU = 1,  // jumps to the menu page given by the target
    OV_AUTHOR_BUTTON_MENU_PLAY = 2,  // a menu's play button; target = its first title
};

enum OVDVDAudio : int {
    OV_DVD_AUDIO_AC3 = 0,
    OV_DVD_AUDIO_MP2 = 1,
    OV_DVD_AUDIO_LPCM = 2,
};

// Messages of the author's procedure.
enum OVDVDAuthorMessage : unsigned int {
    OV_DVDAUTHOR_STARTED = 0,
    OV_DVDAUTHOR_PROGRESS = 1, // percent 0 to 100, never going back
    OV_DVDAUTHOR_COMPLETE = 2,
    OV_DVDAUTHOR_FAILED = 4,   // the program failed, was cancelled, or a check failed
    OV_DVDAUTHOR_FAULTY_INPUT = 5, // an input is no DVD MPEG program stream of the norm
};

// (message, percent, value, user); value is 0.
typedef void (*OVDVDAuthorCallback)(unsigned int message, int percent, int64_t value, void* user);

class OVDVDAUTHOR_EXPORT COVDVDAuthorButton : public COVObject {
public:
    COVDVDAuthorButton(AuthorButtonType type = OV_AUTHOR_BUTTON_PLAY_TITLE, int target = 0)
        : m_type(type), m_target(target) {}
    AuthorButtonType getType() const { return m_type; }
    int getTarget() const { return m_target; }

private:
    AuthorButtonType m_type;
    int m_target;
};

// One menu page: its multiplexed file and its buttons in subpicture order.
class OVDVDAUTHOR_EXPORT COVDVDAuthorMenu : public COVObject {
public:
    explicit COVDVDAuthorMenu(const char* path = nullptr) : m_path(path ? path : "") {}
    void addButton(const COVDVDAuthorButton& button) { m_buttons.push_back(button); }
    const std::string& getPath() const { return m_path; }
    const std::vector<COVDVDAuthorButton>& getButtons() const { return m_buttons; }

private:
    std::string m_path;
    std::vector<COVDVDAuthorButton> m_buttons;
};

// One title: its file and the menu page it returns to.
class OVDVDAUTHOR_EXPORT COVDVDAuthorTitle : public COVObject {
public:
    COVDVDAuthorTitle(const char* path = nullptr, int menuIndex = 0) : m_path(path ? path : ""), m_menu(menuIndex) {}
    const std::string& getPath() const { return m_path; }
    int getMenuIndex() const { return m_menu; }

private:
    std::string m_path;
    int m_menu;
};

// The norm decides the format; the size is read by dvdauthor from the streams
// (a PAL DVD is 720 x 576 whatever the record says).
class OVDVDAUTHOR_EXPORT COVDVDAuthorVideo : public COVObject {
public:
    COVDVDAuthorVideo(OVNorm norm = OV_NORM_NTSC, OVPixAspect aspect = OV_PIX_ASPECT_16X9, int width = 720,
                      int height = 480)
        : norm(norm), aspect(aspect), width(width), height(height) {}
    OVNorm norm;
    OVPixAspect aspect;
    int width, height;
};

class OVDVDAUTHOR_EXPORT COVDVDAuthorAudio : public COVObject {
public:
    COVDVDAuthorAudio(OVDVDAudio codec = OV_DVD_AUDIO_AC3, int sampleRate = 48000, int channels = 2)
        : codec(codec), sampleRate(sampleRate), channels(channels) {}
    OVDVDAudio codec;
    int sampleRate, channels;
};

class OVDVDAUTHOR_EXPORT COVDVDAuthorOptions : public COVObject {
public:
    // languageCode: two letters (ISO 639-1); the two flags are kept as given.
    COVDVDAuthorOptions(const char* languageCode = "en", bool flag1 = false, bool flag2 = false)
        : languageCode(languageCode ? languageCode : "en"), flag1(flag1), flag2(flag2) {}
    void setVideo(const COVDVDAuthorVideo& v) { video = v; }
    void setAudio(const COVDVDAuthorAudio& a) { audio = a; }
    std::string languageCode;
    bool flag1, flag2;
    COVDVDAuthorVideo video;
    COVDVDAuthorAudio audio;
};

class OVDVDAUTHOR_EXPORT COVDVDAuthorParam : public COVObject {
public:
    COVDVDAuthorParam(const char* outputFolder = nullptr, OVDVDAuthorCallback callback = nullptr, void* user = nullptr)
        : outputFolder(outputFolder ? outputFolder : ""), callback(callback), user(user) {}
    std::string outputFolder;
    OVDVDAuthorCallback callback;
    void* user;
};

class OVDVDAUTHOR_EXPORT COVDVDAuthor {
public:
    static COVDVDAuthor* GetInstance();

    void addAuthorMenu(const COVDVDAuthorMenu* menu);
    void addAuthorTitle(const COVDVDAuthorTitle* title);
    void clearAuthorMenu();
    void clearAuthorTitle();
    void setAuthorOptions(const COVDVDAuthorOptions* options);

    // Checks the inputs, writes the control file and runs dvdauthor; blocks
    // until it has ended. Reports 0, 1..., then 2, 4 or 5 through the
    // parameter's procedure on this thread. True on success.
    bool doDVDAuthor(const COVDVDAuthorParam* param);
    // Ends a running doDVDAuthor (any thread), which then reports 4.
    void cancelAuthor();

    // The control file doDVDAuthor would write into folder (for tests);
    // "" when a check fails (message 4). Does not probe the inputs.
    std::string writeControlFile(const std::string& outputFolder, const std::string& folder);

    static constexpr int kMaxTitles = 99;

private:
    COVDVDAuthor() = default;
    int checkInputs(std::string* why); // 0, or the message that ends the run

    std::mutex m_lock;
    std::vector<COVDVDAuthorMenu> m_menus;
    std::vector<COVDVDAuthorTitle> m_titles;
    COVDVDAuthorOptions m_options;
    std::mutex m_runLock;
    COVProcessRunner* m_runner = nullptr;
    bool m_cancelled = false;
};

// DVD language codes (ISO 639-1) with their names; row 29 is the default.
class OVDVDAUTHOR_EXPORT COVDVDLanguage {
public:
    static COVDVDLanguage* GetInstance();
    int getLanguageCount() const;
    const char* getLanguageName(int index) const; // null outside the table
    const char* getLanguageCode(int index) const; // null outside the table
    static constexpr int kDefaultRow = 29;
};

// Countries with their television standard (SECAM countries take PAL, as
// DVDs there do).
class OVDVDAUTHOR_EXPORT COVDVDTVStandard {
public:
    static COVDVDTVStandard* GetInstance();
    int getTVStandardCount() const;
    const char* getTVStandardCountry(int index) const; // null outside the table
    OVNorm getTVStandardNorm(int index) const;          // NTSC outside the table
};
