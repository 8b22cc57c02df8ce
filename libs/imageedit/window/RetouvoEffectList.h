#pragma once
// The effect list's data source and delegate: answers the list for the
// controller, which keeps the previews and the selection. Internal to the
// window.
#include <OVImageListView.h>

class RetouvoCtrl;

class RetouvoEffectList : public OVImageListView_DataSource, public OVImageListView_Delegate {
public:
    RetouvoEffectList(RetouvoCtrl* ctrl, QWidget* parent);

    OVImageListView* view() const { return m_view; }

    int64_t OVILV_DataSource_SourceCount(OVImageListView*) override;
    QImage OVILV_DataSource_SourceImageAtIndex(int64_t index, OVImageListView*) override;
    std::optional<QString> OVILV_DataSource_SourceTitleAtIndex(int64_t index, OVImageListView*) override;
    std::optional<bool> OVILV_Delegate_IsSelectItem(int64_t index, OVImageListView*) override;
    std::optional<bool> OVILV_Delegate_SingleSelectItem(int64_t index, OVImageListView*) override;
    std::optional<bool> OVILV_Delegate_DoubleClick(int64_t index, OVImageListView*) override;
    // The arrows move the choice as a click does; at an edge the choice stays.
    std::optional<bool> OVILV_Delegate_DirectionKeyDownToMoveSelect(int64_t step, OVImageListView*) override;

private:
    RetouvoCtrl* m_ctrl;
    QPointer<OVImageListView> m_view;
};
