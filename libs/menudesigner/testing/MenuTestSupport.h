#pragma once
// Fixtures of the designer's tests: a private resource tree and small media files.
#include <QImage>
#include <QString>

#include <string>

// Points the resource lookups at a fresh folder for the test's lifetime.
class ScopedResources {
public:
    ScopedResources();
    ~ScopedResources();
    QString root() const { return m_root; }
    // Writes image at root/relativePath (folders made as needed).
    QString addPicture(const QString& relativePath, const QImage& image, const char* format = nullptr);

private:
    QString m_root;
    std::string m_old;
    bool m_hadOld = false;
};

// A 44.1 kHz stereo 16-bit WAV file of the given length (a quiet tone).
std::string writeWav(const std::string& path, double seconds);

#include "IOVMenuVideoInfo.h"

#include <vector>

// Titles with names "Title N" and pictures of distinct colours.
class FakeVideoInfo : public IOVMenuVideoInfo {
public:
    explicit FakeVideoInfo(int count = 0);
    void setCount(int count);
    int GetVideoCount() override { return static_cast<int>(m_names.size()); }
    const char* GetVideoName(int i) override;
    QImage GetVideoThumbnail(int i) override;
    QImage CreateVideoThumbnail(int i) override { return GetVideoThumbnail(i); }

private:
    std::vector<std::string> m_names;
};

// A template library of one template with frames frames (perPage per page)
// and three navigation buttons, written into resources' Pallenor folder.
void writeTemplateLibrary(ScopedResources& resources, int frames, int perPage);

// A template of the test library: frames frames, perPage per page, in the
// category word given.
struct TestTemplate {
    std::string name;
    std::string category;
    int frames = 4;
    int perPage = 4;
};
// Writes the templates, and background, frame and button libraries of two
// backgrounds ("BgA" with a 4:3 picture, "BgB"), two frames ("FrameA" 170 x
// 110, "FrameB" 200 x 120) and six buttons (two groups of three).
void writeTestLibrary(ScopedResources& resources, const std::vector<TestTemplate>& templates);
