#pragma once
// One parameter's value as a program holds it: captured from the parameter, written to and read from the
// program stream, applied back. Float, smoothed and integer parameters keep value, range and MIDI
// controller; text parameters their text; streamable parameters the object's bytes.
//
// Owned by its CProgram; host or GUI thread.

#include <cstdint>
#include <string>
#include <vector>

class CModuleEnv;
class CParameter;
class CProgramStreamReader;
class CProgramStreamWriter;

class CProgramValue
{
public:
    CProgramValue(CModuleEnv* pEnv, CParameter* pParameter, bool noController);

    // Parameter default, no controller, no text, no data.
    void Reset();
    // Takes the parameter's current state (nothing without a parameter or while applying).
    void Capture();
    // Sets the parameter; false when it rejected the value or the object's data is of a newer version.
    bool Apply();
    void Write(CProgramStreamWriter& out) const;
    // Reads one value record up to its end tag, converted for the parameter and the program's version.
    // False when the record is damaged or ends early.
    bool Read(CProgramStreamReader& in, int version);

    CParameter* GetParameter() const { return m_pParameter; }
    float GetValue() const { return m_value; }
    int GetController() const { return m_controller; }
    const std::string& GetText() const { return m_text; }
    const std::vector<unsigned char>& GetData() const { return m_data; }

private:
    struct Fields;
    bool ReadFields(CProgramStreamReader& in, Fields& fields);
    void TakeFields(const Fields& fields, int version);
    bool ApplyStreamable();

    CParameter* m_pParameter;
    bool m_noController;
    bool m_busy = false;
    float m_value = 0.0f;
    std::int32_t m_controller = -1;
    std::string m_text;
    std::vector<unsigned char> m_data;
    CModuleEnv* m_pEnv;
};
