#pragma once
// The page "Schedule": when a job runs (once, daily, on days of the week or of the month, every so
// many minutes, or not at all). It edits a schedule row of its own; loading the row and saving it
// are its owners' work.
//
// One page, two forms:
//   CPageSchedule<CPageRoot>    Korvath's, built on a copy of a row.
//   CPageSchedule<CPageWizard>  Parvelle's, built on a transfer item (or none): the row starts as a
//                               copy of the item's, the page fills an empty name and description
//                               from the item, and OK or Next copy the row back into the item.
//
// The controls are read all or nothing: they are read into a copy of the row, which is taken only
// when every field could be read. A Timer text that is not a whole number is refused with "Please
// enter an integer.", leaves the row as it was and the controls as the user left them, and keeps
// the page (OK, Next and Finish stay).

#include "database/tables/DBScheduleObj.h"
#include "ui/sheet/PageRoot.h"
#include "ui/sheet/PageWizard.h"

#include <QDate>
#include <QTime>

#include <array>
#include <concepts>
#include <ctime>

class CZemItem;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

template <class TPageBase>
class CPageSchedule : public TPageBase {
    static_assert(std::same_as<TPageBase, CPageRoot> || std::same_as<TPageBase, CPageWizard>);
    static constexpr bool kParvelle = std::same_as<TPageBase, CPageWizard>;

public:
    static constexpr quillon::PageTemplate kTemplate = {110, "Schedule", 278, 134};

    // Controls, by id.
    enum : int {
        IDC_NAME = 1001,
        IDC_DESCRIPTION = 1002,
        IDC_START_DATE = 1003,
        IDC_START_TIME = 1004,
        IDC_REPEAT_NONE = 1005,
        IDC_REPEAT_ONCE = 1006,
        IDC_REPEAT_DAILY = 1007,
        IDC_REPEAT_WEEKLY = 1012,
        IDC_REPEAT_MONTHLY = 1013,
        IDC_REPEAT_TIMER = 1014,
        IDC_MONDAY = 1015,
        IDC_TUESDAY = 1016,
        IDC_WEDNESDAY = 1017,
        IDC_THURSDAY = 1018,
        IDC_FRIDAY = 1019,
        IDC_SATURDAY = 1020,
        IDC_SUNDAY = 1021,
        IDC_DAYS_OF_MONTH = 1023,
        IDC_TIMER = 1024,
        IDC_ENABLE = 1085,
    };
    // The radio buttons in Repeat order (0 None to 5 Timer), and the day boxes from Monday with
    // their DaysOfWeek bits (bit n is weekday n of the C library, Sunday 0).
    static constexpr std::array<int, 6> kRepeatIds = {IDC_REPEAT_NONE, IDC_REPEAT_ONCE,
        IDC_REPEAT_DAILY, IDC_REPEAT_WEEKLY, IDC_REPEAT_MONTHLY, IDC_REPEAT_TIMER};
    static constexpr std::array<int, 7> kDayIds = {IDC_MONDAY, IDC_TUESDAY, IDC_WEDNESDAY,
        IDC_THURSDAY, IDC_FRIDAY, IDC_SATURDAY, IDC_SUNDAY};
    static constexpr std::array<int, 7> kDayBits = {2, 4, 8, 16, 32, 64, 1};

    // Korvath: the page edits a copy of the row.
    explicit CPageSchedule(const CDBScheduleObj& row, QWidget* parent = nullptr)
        requires(!kParvelle);
    // Parvelle: the page edits a copy of the item's row, or an empty row without an item.
    explicit CPageSchedule(CZemItem* item, QWidget* parent = nullptr)
        requires(kParvelle);
    ~CPageSchedule() override;

    bool OnInitDialog() override;
    // Parvelle: FALSE when Validate fails; else the row goes into the item (when there is one).
    bool OnApply() override;
    // Parvelle: as OnApply, -1 on failure and 0 on success.
    int OnWizardNext() override;
    // Reads the controls, then checks the row; a failed check is shown with the caption
    // "Message" and keeps the page.
    int Validate() override;

    CZemItem* GetItem() const { return m_pItem; }

    // The edited row; its owner fills it before the sheet runs and takes it after an accepted run.
    CDBScheduleObj m_schedule;

protected:
    bool DoDataExchange(bool saveAndValidate) override;

private:
    void CreateControls();
    void FillDefaultsFromItem();
    void LoadControls();
    bool ReadControls(CDBScheduleObj& row);
    void UpdateEnabling();
    void OnRefresh();
    void OnDayClicked();

    CZemItem* m_pItem = nullptr;
    QCheckBox* m_pEnable = nullptr;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QDateEdit* m_pDate = nullptr;
    QTimeEdit* m_pTime = nullptr;
    QButtonGroup* m_pRepeat = nullptr;
    std::array<QCheckBox*, 7> m_days{};
    QLineEdit* m_pDaysOfMonth = nullptr;
    QLineEdit* m_pTimer = nullptr;
    // The start as the pickers were last loaded with it.
    struct ShownStart {
        time_t start = 0;
        QDate date;
        QTime time;
    } m_shownStart;
};

extern template class CPageSchedule<CPageRoot>;
extern template class CPageSchedule<CPageWizard>;
