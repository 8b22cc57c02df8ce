// Page music (chosen in a panel, checked against the menu size, copied into
// the resource folder) and title frames added to a page.
#include "PallenorControl.h"

#include "OVMenuMusicField.h"
#include "OVMenuWindowView.h"

#include "OVCodecs/COVDecoder.h"
#include "OVCoreLib/COVFileManager.h"

#include <OVUI/OVSheet.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Above this estimate (one byte under 1 GiB) the user is asked first.
constexpr int64_t kMenuMusicSizeLimit = 0x3FFFFFFF;

// Written without dot and in lower case; musicPanel builds the file patterns from them, so "mp3"
// becomes "*.mp3 *.MP3".
const QStringList kMusicTypes = {"mp3", "m4a", "wma", "ogg", "aac", "wav", "aiff", "ac3"};

PallenorState& state()
{
    return PallenorState::shared();
}

// Path bytes for the system calls; QFile::decodeName is the way back. The result is often a
// temporary, so its constData() must not be kept beyond the statement.
QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

bool exists(const QByteArray& path)
{
    // lstat doesn't follow links, so a dangling symbolic link counts as existing. That agrees with
    // link(), which refuses such a name too.
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

} // namespace

// ---- Resource folder ----

QString PallenorControl::resourceFolder()
{
    char support[4096] = {0};
    COVFileManager::GetApplicationSupportPath(support, sizeof support);
    QString path = QFile::decodeName(support);
    if (!path.endsWith('/'))
        path += '/';
    return path + QStringLiteral("Zidorazi/Resource");
}

// Unlike resourceFolder, which only builds the name, this also creates the folder. The path is
// returned whether or not that worked; a failure shows up when a file is written there.
QString PallenorControl::_getResourceSavePath()
{
    const QString path = resourceFolder();
    COVFileManager::CreateDirectroy(local(path).constData());
    return path;
}

QString PallenorControl::_converteToCachePath(const QString& path)
{
    if (path.isNull())
        return QString();
    // Only the last part of the path counts: /music/a/x.mp3 becomes x.mp3 in the resource folder.
    return _getResourceSavePath() + '/' + QFileInfo(path).fileName();
}

bool PallenorControl::_copyFileToCache(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString target = _converteToCachePath(path);
    // A path ending in a slash has no file name, and the target would be the folder itself.
    if (QFileInfo(path).fileName().isEmpty())
        return fail(QStringLiteral("no file name"));
    const QByteArray dest = local(target);
    // A file already in place is reported as a failure with the text for EEXIST and left
    // untouched. addMusicFile accepts this case, because the music can then be used as it is.
    if (exists(dest))
        return fail(QString::fromUtf8(std::strerror(EEXIST)));
    COVFileManager::RemoveStaleTempFiles(dest.constData());

    const int in = ::open(local(path).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(QString::fromUtf8(std::strerror(errno)));
    // Held while it is written, so no start elsewhere (another PID
    // namespace) takes it; a later start removes it after a kill.
    std::string temp;
    COVWriterHold hold = COVFileManager::CreateTempFile(dest.constData(), &temp);
    const int out = hold.fd();
    if (out < 0) {
        // Kept before close(), which may change errno.
        const int e = errno;
        ::close(in);
        return fail(QString::fromUtf8(std::strerror(e)));
    }
    // Written whole under a temporary name: a half-written copy never carries
    // the music's name (a later page would reuse it as it is).
    int e = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        // A read interrupted by a signal has lost nothing and is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            e = errno;
            break;
        }
        if (n == 0)
            break;
        if (!COVFileManager::WriteAll(out, buffer, static_cast<size_t>(n))) {
            // EIO stands in when errno is 0; otherwise e would stay 0 and the broken copy would be
            // taken for a complete one.
            e = errno ? errno : EIO;
            break;
        }
    }
    // The contents are flushed before the final name is given, so after a crash that name doesn't
    // stand for missing data. An earlier error is kept and skips this step.
    if (e == 0 && ::fsync(out) != 0)
        e = errno;
    ::fchmod(out, 0644);
    ::close(in);
    if (e == 0) {
        // link() never replaces a file that appeared meanwhile.
        if (::link(temp.c_str(), dest.constData()) != 0) {
            e = errno;
            // For file systems without hard links. rename() would replace an existing file, hence
            // the test for the target first; EEXIST is never retried.
            if (e != EEXIST && !exists(dest) && ::rename(temp.c_str(), dest.constData()) == 0)
                e = 0;
        }
    }
    // Named and unlinked while still held: a sweep never takes it between.
    ::unlink(temp.c_str());
    hold.release();
    if (e != 0)
        return fail(QString::fromUtf8(std::strerror(e)));
    return true;
}

// ---- Music ----

QDialog* PallenorControl::musicPanel()
{
    // Built once and reused, so the panel keeps the folder the user last went to.
    if (!m_musicPanel) {
        auto* panel = new QFileDialog(m_view ? m_view->window() : nullptr);
        panel->setOption(QFileDialog::DontUseNativeDialog);
        panel->setObjectName(QStringLiteral("DVDMenuMusicPanel"));
        panel->setWindowTitle(QStringLiteral("Menu Music"));
        panel->setFileMode(QFileDialog::ExistingFile);
        panel->setAcceptMode(QFileDialog::AcceptOpen);
        QStringList patterns;
        for (const QString& type : kMusicTypes)
            patterns << "*." + type << "*." + type.toUpper();
        panel->setNameFilter(QStringLiteral("Music (%1)").arg(patterns.join(' ')));
        m_musicPanel = panel;
    }
    return m_musicPanel;
}

void PallenorControl::addMusic()
{
    auto* panel = static_cast<QFileDialog*>(musicPanel());
    // The user's music folder is only the starting point of the first opening; later openings stay
    // where the panel was left.
    if (state().firstTime) {
        char music[4096] = {0};
        if (COVFileManager::GetUserMusicPath(music, sizeof music))
            panel->setDirectory(QFile::decodeName(music));
        state().firstTime = false;
    }
    // The callback holds plain pointers to the control and the panel, so both must live until the
    // sheet is answered.
    OVBeginSheet(panel, [this, panel](int result) {
        if (result != QDialog::Accepted || panel->selectedFiles().isEmpty())
            return;
        addMusicFile(panel->selectedFiles().first());
    });
}

bool PallenorControl::confirmMusicSize(int64_t estimate)
{
    // The alert runs only above the limit: an estimate of exactly 0x3FFFFFFF passes without a
    // question.
    return estimate <= kMenuMusicSizeLimit || _showMenuSizeAlert();
}

bool PallenorControl::_showMenuSizeAlert()
{
    // Escape answers "Cancel", the first button.
    const int chosen = OVRunAlert(m_view ? m_view->window() : nullptr, QStringLiteral("Note:"),
                                  QStringLiteral("Adding this audio file to this page of menu might make it "
                                                 "oversized, and the app may fail to create the DVD.Do you still "
                                                 "want to add it?"),
                                  {QStringLiteral("Cancel"), QStringLiteral("OK")}, 0);
    // The answer is the position in the button list, 0 for Cancel and 1 for OK; any other value
    // counts as a refusal.
    return chosen == 1;
}

void PallenorControl::addMusicFile(const QString& path)
{
    COVMenuTemplate* page = currentTemplate();
    if (!page || path.isEmpty())
        return;
    int64_t length = 0;
    {
        // The inner block ends the decoder's life before the same file is opened for copying.
        COVDecoder decoder(local(path).constData());
        length = decoder.GetAudioLength();
    }
    // Ten million units make one second, and the rest is dropped: 1805000000 gives 180.
    const int64_t seconds = length / 10000000;
    // currentPage counts from 1 and the model's page index from 0. Asking comes before copying, so
    // a refusal leaves no file behind.
    if (!confirmMusicSize(m_model->estimateMenuSize(m_model->currentPage - 1, seconds)))
        return;
    const QString cached = _converteToCachePath(path);
    QString why;
    // A failed copy is acceptable if a regular file of that name is already in the folder, as when
    // another page uses the same music.
    if (!_copyFileToCache(path, &why) && !QFileInfo(cached).isFile()) {
        // The page would point at a file that is not there: its menu would be silent.
        OVBeginAlertSheet(m_view ? m_view->window() : nullptr, QStringLiteral("The music was not added."),
                          QStringLiteral("\"%1\" could not be copied into %2: %3")
                              .arg(QFileInfo(path).fileName(), _getResourceSavePath(), why),
                          {QStringLiteral("OK")});
        return;
    }
    state().menuDataIsChanged = true;
    // The page remembers the copy and not the user's file, so moving the original later does no
    // harm. The size is reported afterwards, once the page has its music.
    page->setAudioName(local(cached).constData());
    _updateMusic();
    callMenuSizeProc();
}

void PallenorControl::_updateMusic()
{
    COVMenuTemplate* page = currentTemplate();
    // An empty name means no music. The field is then cleared, or it would still show the music of
    // the page seen before.
    if (page && page->getAudioName()[0]) {
        const QString path = QFile::decodeName(page->getAudioName());
        m_musicPath->setText(QFileInfo(path).fileName());
        m_musicPath->setFullPath(path);
    } else {
        m_musicPath->setText(QString());
        m_musicPath->setFullPath(QString());
    }
}

void PallenorControl::_delMusicAction()
{
    // With nothing to delete, the menu isn't marked as changed.
    if (!m_musicPath->hasValue())
        return;
    state().menuDataIsChanged = true;
    if (COVMenuTemplate* page = currentTemplate())
        page->setAudioName(nullptr);
    m_musicPath->setText(QString());
    m_musicPath->setFullPath(QString());
    callMenuSizeProc();
}

void PallenorControl::_checkMusic()
{
    for (int i = 0; i < m_model->getMenuCount(); ++i) {
        COVMenuTemplate* page = m_model->pageAt(i);
        // Pages without music or with a file that is still there are left alone. For the others
        // the path is pointed at the same file name in the resource folder.
        if (!page->getAudioName()[0] || exists(QByteArray(page->getAudioName())))
            continue;
        page->setAudioName(local(_converteToCachePath(QFile::decodeName(page->getAudioName()))).constData());
    }
}

// ---- Added title frames ----

void PallenorControl::addFrame()
{
    const int current = m_model->currentPage - 1;
    COVMenuTemplate* page = currentTemplate();
    const int pages = m_model->getMenuCount();
    // The new frame takes its title from a later page, so the last page can't grow, and a page
    // holds at most ten frames.
    if (!page || current >= pages - 1 || m_model->currentPage == m_model->totalPage ||
        page->getFrame()->GetCount() > 9)
        return;

    struct Title {
        COVFont font;
        std::string caption;
        signed char title;
    };
    // All titles after this page move forward by one place. If the later frames show C, D and E,
    // the new frame gets C, the later ones become D, E and "add text", and the last shown frame is
    // then hidden. Titles are copied first because the frames are overwritten in the process.
    std::vector<Title> titles;
    std::vector<COVMenuFrame*> following;
    for (int p = current + 1; p < pages; ++p) {
        COVMenuTemplate* later = m_model->pageAt(p);
        for (int i = 0; i < later->getFrame()->GetCount(); ++i) {
            COVMenuFrame* f = later->frameAt(i);
            // Hidden frames carry no title and take no part in the move.
            if (!f->IsVisiable())
                continue;
            titles.push_back({f->getFont(), f->getDescribe(), f->getChapterThnumbnailIndex()});
            following.push_back(f);
        }
    }
    COVMenuTemplate* tmpl = m_model->templateAt(m_model->currentTemplateIndex);
    COVMenuFrame* model = tmpl ? tmpl->frameAt(0) : nullptr;
    if (titles.empty() || !model)
        return;

    // The new frame is a copy of the template's first frame. Nothing has been changed up to here,
    // so the returns above need no cleaning up.
    auto* added = new COVMenuFrame(*model);
    if (m_model->getPixAspect() == OV_PIX_ASPECT_4X3) {
        added->setFrameRect(_scaleRect(added->getFrameRect(), OV_PIX_ASPECT_4X3));
        added->setThumbnailRect(_scaleRect(added->getThumbnialRect(), OV_PIX_ASPECT_4X3));
    }
    added->setVisiable(true);
    added->setFont(titles[0].font);
    added->setDescribe(titles[0].caption.c_str());
    added->setChapterThumbnailIndex(titles[0].title);

    // Looks for a free diagonal place in steps of 10. After each step all frames are compared
    // again, since one passed earlier may lie on the new value: with frames at (30, 30) and (40,
    // 120), p goes from 30 to 40 to 50.
    double p = 30;
    for (bool taken = true; taken;) {
        taken = false;
        for (int i = 0; i < page->getFrame()->GetCount(); ++i) {
            const COVRectEx r = page->frameAt(i)->getFrameRect();
            if (r.x == p || r.y == p) {
                p += 10;
                taken = true;
                break;
            }
        }
    }
    const COVRectEx r = added->getFrameRect();
    added->setFrameRect(COVRectEx(p, p, r.w, r.h));
    // Taken before the frame is added, so the number equals its position in the list, counted from
    // 0.
    added->setSerialNumber(page->getFrame()->GetCount());
    page->getFrame()->AddObject(added);
    page->setNuberOfFrame(page->getNuberOfFrame() + 1);
    m_model->numberOfFrame = page->getNuberOfFrame();
    if (page->getFrame()->GetCount() == 10)
        setAddFrameBtnState(false);

    for (size_t k = 0; k < following.size(); ++k) {
        // Both lists have the same length, so the last frame has no successor to take a title
        // from.
        if (k + 1 < titles.size()) {
            following[k]->setDescribe(titles[k + 1].caption.c_str());
            following[k]->setFont(titles[k + 1].font);
            following[k]->setChapterThumbnailIndex(titles[k + 1].title);
        } else {
            following[k]->setDescribe("add text");
        }
    }

    COVMenuTemplate* last = m_model->pageAt(pages - 1);
    // The last visible frame has passed its title on and is now surplus.
    COVMenuFrame* lastShown = nullptr;
    for (int i = 0; i < last->getFrame()->GetCount(); ++i)
        if (last->frameAt(i)->IsVisiable())
            lastShown = last->frameAt(i);
    if (lastShown) {
        // Higher serial numbers close the gap. This must come before the frame's own number
        // becomes -1, which would make every numbered frame count as higher.
        for (int i = 0; i < last->getFrame()->GetCount(); ++i)
            if (last->frameAt(i)->getSerialNumber() > lastShown->getSerialNumber())
                last->frameAt(i)->SerialNumberReduce();
        lastShown->setVisiable(false);
        lastShown->setChapterThumbnailIndex(-1);
        lastShown->setSerialNumber(-1);
    }
    bool anyShown = false;
    for (int i = 0; i < last->getFrame()->GetCount(); ++i)
        anyShown = anyShown || last->frameAt(i)->IsVisiable();
    // A last page with no visible frame left is removed. Its frames may be among those gathered
    // above, so none of these pointers may be used from here on.
    if (!anyShown) {
        m_model->customTemplateList()->DeleteObject(pages - 1);
        setTotalPage(m_model->totalPage - 1);
        m_model->SetTemplateIsVisible(m_model->customTemplateList());
        updateTips();
    }

    state().menuDataIsChanged = true;
    updateAddBtnState();
    // Captions and fonts have moved between frames, so their areas are measured again.
    m_model->calculateFontRect(m_model->customTemplateList());
    m_model->CustomTemplateListBeEdit();
    m_canvas->setSelectedIndex(1000);
    m_canvas->setIsFlicker(true);
    m_canvas->update();
}
