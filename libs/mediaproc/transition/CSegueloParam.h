#pragma once
// What a transition reads and writes for one frame: pictures A and B, the
// output frame, the transition's length in frames and the position to draw.
// The record does not own its frames; whoever builds it does.
#include "SegueloExport.h"

#include "OVCoreLib/COVObject.h"

#include <cstdint>

class CSegueloFrame;

class SEGUELO_EXPORT CSegueloParam : public COVObject {
public:
    CSegueloParam() = default;
    CSegueloParam(CSegueloFrame* a, CSegueloFrame* b, CSegueloFrame* out) : m_a(a), m_b(b), m_out(out) {}

    void setFrameA(CSegueloFrame* a) { m_a = a; }
    void setFrameB(CSegueloFrame* b) { m_b = b; }
    void setOutFrame(CSegueloFrame* out) { m_out = out; }
    void setTransitionLength(int64_t length) { m_length = length; }
    void setCurPos(int64_t pos) { m_pos = pos; }
    void setParam(CSegueloFrame* a, CSegueloFrame* b, int64_t length, int64_t pos)
    {
        m_a = a;
        m_b = b;
        m_length = length;
        m_pos = pos;
    }

    CSegueloFrame* getFrameA() const { return m_a; }
    CSegueloFrame* getFrameB() const { return m_b; }
    CSegueloFrame* getOutFrame() const { return m_out; }
    int64_t getTransitionLength() const { return m_length; }
    int64_t getCurPos() const { return m_pos; }

private:
    CSegueloFrame* m_a = nullptr;
    CSegueloFrame* m_b = nullptr;
    CSegueloFrame* m_out = nullptr;
    int64_t m_length = 0;
    int64_t m_pos = 0;
};
