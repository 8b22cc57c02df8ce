/*
 * Answers the widget's queries from plain vectors that a test fills in and may read back. Calls
 * that change timing alter those vectors at once, so the widget's next query sees the result;
 * inserting, removing and selecting are only logged. Type 0 means slides and indexes slides, while
 * other types index clips. Slide starts are derived from the slides before them, whereas a clip
 * stores its own start.
 */
#pragma once
// A scripted slideshow answering the time-axis widget, with a log of what the
// widget told it. Slides lie end to end on track 0; music clips on the tracks
// they name (1 and up).
#include "OVTimeAxisControl.h"

#include <QColor>
#include <QImage>

#include <string>
#include <vector>

struct TimeAxisFakeDelegate : OVTimeAxisDelegate {
    // Has no start of its own, so lengthening one slide moves all those behind it.
    struct Slide {
        int64_t picture = 2000, transition = 0;
        bool selected = false;
    };
    struct Clip {
        int64_t start = 0, keep = 3000, track = 1;
        bool selected = false;
        QString title = "Song";
    };
    std::vector<Slide> slides;
    std::vector<Clip> clips;
    // The index is the track and the value its type: by default track 0 holds slides and track 1
    // music.
    std::vector<int> trackTypes{0, 1};
    int64_t seek = 0;
    // The answer given by the edit, seek and drop calls that can be refused. False does not hold
    // back the change or the log line.
    bool accept = true, dragTransition = false;
    // Returned for whatever time is asked; the time itself is not looked at.
    int64_t transitionSlide = -1;
    // One line per logged call, in call order, with the sign last: taking 300 from the transition
    // of slide 2 reads "adjust 2 300 +".
    std::vector<std::string> log;
    QImage picture, transitionPicture;

    void say(const std::string& s) { log.push_back(s); }
    static std::string n(int64_t v) { return std::to_string(v); }
    int64_t start(int64_t i) const
    {
        int64_t t = 0;
        // Slides of 2000 + 0 and 3000 + 500 give start(2) = 5500. An index equal to the number of
        // slides is allowed and gives the end of the last one; a larger one would read past the
        // vector.
        for (int64_t k = 0; k < i; ++k)
            t += slides[size_t(k)].picture + slides[size_t(k)].transition;
        return t;
    }
    bool valid(int64_t i, int type) const
    {
        return i >= 0 && i < int64_t(type == 0 ? slides.size() : clips.size());
    }

    int64_t OVTA_Delegate_getVideoIndexByTime(LVTime, OVTimeAxisControl*) override { return transitionSlide; }
    bool OVTA_Delegate_curIsDragTransition(OVTimeAxisControl*) override { return dragTransition; }
    bool OVTA_Delegate_itemMoveEnd(int64_t i, int type, OVTimeAxisControl*) override
    {
        say("moveEnd " + n(i) + " " + n(type));
        return true;
    }
    bool OVTA_Delegate_itemCutEnd(int64_t i, int type, OVTimeAxisControl*) override
    {
        say("cutEnd " + n(i) + " " + n(type));
        return true;
    }
    bool OVTA_Delegate_VideoAdjust(LVTime amount, bool plus, int64_t i, OVTimeAxisControl*) override
    {
        say("adjust " + n(i) + " " + n(amount.getTime()) + (plus ? " +" : " -"));
        Slide& s = slides[size_t(i)];
        // Moves time between picture and transition, leaving their sum and so all later slides in
        // place. It is capped at what the giving side holds: with 2000 and 500, plus 800 gives
        // 2500 and 0, while minus 300 gives 1700 and 800.
        const int64_t d = plus ? std::min(amount.getTime(), s.transition) : -std::min(amount.getTime(), s.picture);
        s.picture += d;
        s.transition -= d;
        return accept;
    }
    bool OVTA_Delegate_WillSeekTime(LVTime t, OVTimeAxisControl*) override
    {
        say("seek " + n(t.getTime()));
        // Stored even when accept is false, so GetSeekTime then returns the refused time.
        seek = t.getTime();
        return accept;
    }
    LVTime OVTA_Delegate_GetSeekTime(OVTimeAxisControl*) override { return LVTime(seek); }
    bool OVTA_Delegate_EndDragIn(LVTime t, int64_t track, const QMimeData*, OVTimeAxisControl*) override
    {
        say("drop " + n(t.getTime()) + " " + n(track));
        return accept;
    }
    bool OVTA_Delegate_WillDragIn(LVTime t, int64_t track, const QMimeData*, OVTimeAxisControl*) override
    {
        say("willDrag " + n(t.getTime()) + " " + n(track));
        return accept;
    }
    bool OVTA_Delegate_RemoveSelectItem(OVTimeAxisControl*) override
    {
        say("remove");
        return true;
    }
    // Leaves no log line, unlike RemoveSelectItem.
    bool OVTA_Delegate_RemoveItem(int64_t, int, OVTimeAxisControl*) override { return false; }
    bool OVTA_Delegate_AudioItemMove(int64_t i, LVTime amount, bool plus, OVTimeAxisControl*) override
    {
        say("move " + n(i) + " " + n(amount.getTime()) + (plus ? " +" : " -"));
        Clip& c = clips[size_t(i)];
        // A clip stops at zero: 500 moved back by 700 ends at 0. The log keeps the 700 asked for.
        c.start = std::max<int64_t>(0, c.start + (plus ? amount.getTime() : -amount.getTime()));
        return accept;
    }
    bool OVTA_Delegate_ItemChangeInsert(int64_t k, int type, OVTimeAxisControl*) override
    {
        say("insert " + n(k) + " " + n(type));
        return accept;
    }
    bool OVTA_Delegate_ItemDoubleClick(int64_t i, int type, OVTimeAxisControl*) override
    {
        say("double " + n(i) + " " + n(type));
        return true;
    }
    // Does not touch the selected flags; a test that needs a selection sets them itself.
    bool OVTA_Delegate_ItemSingeSelect(int64_t i, int type, OVTimeAxisControl*) override
    {
        say("click " + n(i) + " " + n(type));
        return true;
    }
    bool OVTA_Delegate_ItemIsSelect(int64_t i, int type, OVTimeAxisControl*) override
    {
        if (!valid(i, type))
            return false;
        return type == 0 ? slides[size_t(i)].selected : clips[size_t(i)].selected;
    }
    bool OVTA_Delegate_ItemCutTime(LVTime amount, bool plus, int cutType, int64_t i, int type,
                                   OVTimeAxisControl*) override
    {
        say("cut " + n(i) + " " + n(type) + " " + n(cutType) + " " + n(amount.getTime()) + (plus ? " +" : " -"));
        int64_t& keep = type == 0 ? slides[size_t(i)].picture : clips[size_t(i)].keep;
        const int64_t d = plus ? amount.getTime() : -amount.getTime();
        // Type 0 cuts work on the front edge of a clip, so the start moves against the length and
        // the end holds. Start 1000 and keep 3000 with plus 400 become 600 and 3400, still ending
        // at 4000. Slides have no start to move.
        if (type == 1 && cutType == 0)
            clips[size_t(i)].start -= d;
        // A cut leaves at least 100: 300 less 500 gives 100. For a slide only the picture time
        // changes, not its transition.
        keep = std::max<int64_t>(100, keep + d);
        return accept;
    }
    QString OVTA_Delegate_getSourceStringByIndex(int64_t i, int, OVTimeAxisControl*) override
    {
        // Only clips carry a title, so the index is taken as a clip whatever the type.
        return clips[size_t(i)].title;
    }
    QImage OVTA_Delegate_getTransitionImageByIndex(int64_t, OVTimeAxisControl*) override { return transitionPicture; }
    QImage OVTA_Delegate_getSourceImageByIndex(int64_t, int, OVTimeAxisControl*) override { return picture; }
    LVTime OVTA_Delegate_getVideoKeepTimeByIndex(int64_t i, OVTimeAxisControl*) override
    {
        return LVTime(slides[size_t(i)].picture);
    }
    LVTime OVTA_Delegate_getSourceKeepTimeByIndex(int64_t i, int type, OVTimeAxisControl*) override
    {
        if (!valid(i, type))
            return LVTime();
        // A slide counts here with its transition, while getVideoKeepTimeByIndex gives the picture
        // time alone.
        return LVTime(type == 0 ? slides[size_t(i)].picture + slides[size_t(i)].transition : clips[size_t(i)].keep);
    }
    LVTime OVTA_Delegate_getSourceStartTimeByIndex(int64_t i, int type, OVTimeAxisControl*) override
    {
        if (!valid(i, type))
            return LVTime();
        return LVTime(type == 0 ? start(i) : clips[size_t(i)].start);
    }
    int64_t OVTA_Delegate_getTrackIndexForSourceIndex(int64_t i, int type, OVTimeAxisControl*) override
    {
        return type == 0 ? 0 : clips[size_t(i)].track;
    }
    int64_t OVTA_Delegate_getSourceCountForType(int type, OVTimeAxisControl*) override
    {
        return int64_t(type == 0 ? slides.size() : clips.size());
    }
    int OVTA_Delegate_getTimeTrackTypeForIndex(int64_t track, OVTimeAxisControl*) override
    {
        // A track outside the list gets -1, which matches neither slides nor music.
        return track >= 0 && track < int64_t(trackTypes.size()) ? trackTypes[size_t(track)] : -1;
    }
    int64_t OVTA_Delegate_getTimeTrackCount(OVTimeAxisControl*) override { return int64_t(trackTypes.size()); }
    LVTime OVTA_Delegate_getSourceKeepTime(OVTimeAxisControl*) override
    {
        // The show lasts until its latest end: slides ending at 4000 with a clip of 3000 starting
        // at 3000 make 6000.
        int64_t end = start(int64_t(slides.size()));
        for (const Clip& c : clips)
            end = std::max(end, c.start + c.keep);
        return LVTime(end);
    }
};
