#pragma once
// The ten filter transitions of the catalogue (indices 2 to 11). Each keeps
// the look of the image-transition filter of its name with that filter's
// default inputs and the inputs set below; they are drawn on the CPU by the
// companion object. inputTime = p x (1 / (L - 1)) in single precision.
//
// Every one of them shows exactly A at time 0 and exactly B at time 1.
#include "CSeguelo.h"

#include <memory>
#include <string>

class CSegueloOfMacImp;

class SEGUELO_EXPORT CSegueloOfMac : public CSeguelo {
public:
    explicit CSegueloOfMac(const char* name);
    ~CSegueloOfMac() override;

    const char* getTransitionName() const override { return m_name.c_str(); }
    bool excuteTransition(CSegueloParam* param) override;
    CSeguelo* clone() const override;

    // The filter name for an exact, case-sensitive display name; null for any other.
    static const char* getTransitionEffectName(const char* name);
    static bool isExist(const char* name) { return getTransitionEffectName(name) != nullptr; }

    // The display names of catalogue indices 2 to 11.
    static const char* name() { return name0(); }
    static const char* name0() { return nameAt(0); }
    static const char* name1() { return nameAt(1); }
    static const char* name2() { return nameAt(2); }
    static const char* name3() { return nameAt(3); }
    static const char* name4() { return nameAt(4); }
    static const char* name5() { return nameAt(5); }
    static const char* name6() { return nameAt(6); }
    static const char* name7() { return nameAt(7); }
    static const char* name8() { return nameAt(8); }
    static const char* name9() { return nameAt(9); }

    // The companion (null when the name maps to no filter).
    const CSegueloOfMacImp* companion() const { return m_imp.get(); }

private:
    CSegueloOfMac(const CSegueloOfMac& other);
    static const char* nameAt(int filterIndex);

    std::unique_ptr<CSegueloOfMacImp> m_imp;
    std::string m_name;
};
