#pragma once
// Base of the bitmap effects: an id, up to four integer parameters with names
// and defaults, and the application of the effect to an OVBmpEffectInfo.
//
// Threads: applying (doBmpEffect) only reads the effect object, so one effect
// may be applied by several threads at once. Changing parameters (set, load)
// must not overlap an application of the same object.
#include "OVBmpEffectTypes.h"
#include "OVCoreLib/COVObject.h"

class FILTRANO_EXPORT COVBmpEffect : public COVObject {
public:
    COVBmpEffect();
    ~COVBmpEffect() override;

    using COVObject::operator==;

    // The catalogue name of the id; never to be freed.
    virtual const char* getEffectName() const;
    virtual OVBmpEffectID getEffectID() const;
    virtual int getEffectParamCount() const;
    // Null / 0 for an index outside 0 .. count - 1.
    virtual const char* getEffectParamName(int index) const;
    virtual int getEffectParamDefaultValue(int index) const;
    // Stores value as parameter index; an index outside the count is ignored.
    // Values are not clamped.
    virtual void setEffectParamValue(int value, int index);
    virtual int getEffectParamValue(int index) const;

    // *data points at the effect's own four values (16 bytes of native ints),
    // valid while the effect lives and following later changes; read only.
    // False, with a log line, for a null data.
    virtual bool saveData(void** data, int& size);
    // Takes the four values from 16 bytes at data and answers 16; 0, with a
    // log line and nothing changed, for a null data or a size below 16.
    virtual int loadData(void* data, int size);

    // Applies the effect from m_data to m_outData (in place when that is null
    // or m_data itself; both give the same colour bytes). False, with a log
    // line and no pixel touched, for a null record, a record without input,
    // or a stride below 4 * width. The base only checks the record.
    virtual bool doBmpEffect(OVBmpEffectInfo* info) const;

    // A new effect of the same id with the same values; the caller owns it.
    virtual COVBmpEffect* clone() const;
    // Same id, same count and equal values below the count.
    virtual bool operator==(const COVBmpEffect& other) const;

protected:
    // For the constructors of the effects.
    void setEffectID(OVBmpEffectID id);
    void defineEffectParam(int index, const char* name, int defaultValue, int initialValue);

    // Called after any parameter value changed. Effects with tables rebuild
    // them here, never while applying, so an application writes nothing into
    // the object and saved values never meet a stale table.
    virtual void effectParamsChanged();

    int m_nParamValue[kOVBmpEffectMaxParams];
    char m_szParamName[kOVBmpEffectMaxParams][kOVBmpEffectParamNameSize];
    int m_nParamDefault[kOVBmpEffectMaxParams];
    int m_nParamCount;
    OVBmpEffectID m_nEffectID;
};
