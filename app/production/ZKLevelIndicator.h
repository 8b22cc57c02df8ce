#pragma once
// The disc-usage bar of the DVD wizard: a background picture, a fill whose
// picture follows the warning and critical thresholds, and a frame on top.
// Values are doubles so that byte counts of a whole disc fit.
#include <QWidget>

class ZKLevelIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ZKLevelIndicator(QWidget* parent = nullptr);

    void setMinValue(double v);
    void setMaxValue(double v);
    void setWarningValue(double v);
    void setCriticalValue(double v);
    void setDoubleValue(double v);
    double minValue() const { return m_llMinValue; }
    double maxValue() const { return m_llMaxValue; }
    double warningValue() const { return m_llWaringValue; }
    double criticalValue() const { return m_llCriticalValue; }
    double doubleValue() const { return m_value; }
    void controlTextDidChange() { update(); }

    QSize sizeHint() const override { return {400, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_llMinValue = 0;
    double m_llMaxValue = 100;
    double m_llWaringValue = 60;
    double m_llCriticalValue = 80;
    double m_value = 0;
};
