#include "ui/schedule/PageSchedule.h"

#include "engine/job/ZemItem.h"
#include "model/app/SystemUtils.h"
#include "model/core/TextUtils.h"
#include "platform/system/Clock.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/IntegerEdit.h"
#include "ui/controls/RadioGroup.h"
#include "ui/controls/ShownNames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTimeEdit>

#include <algorithm>
#include <ctime>

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The locale's short date, with a four-digit year: a two-digit year would leave the century to
// guess when the user types one.
QString ShortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains("yyyy"))
        format.replace("yy", "yyyy");
    return format;
}

} // namespace

template <class TPageBase>
CPageSchedule<TPageBase>::CPageSchedule(const CDBScheduleObj& row, QWidget* parent)
    requires(!kParvelle)
    : TPageBase(kTemplate, parent), m_schedule(row)
{
    CreateControls();
}

template <class TPageBase>
CPageSchedule<TPageBase>::CPageSchedule(CZemItem* item, QWidget* parent)
    requires(kParvelle)
    : TPageBase(kTemplate, parent), m_pItem(item)
{
    if (m_pItem)
        m_schedule.CopyFrom(m_pItem->GetSchedule());
    CreateControls();
}

template <class TPageBase>
CPageSchedule<TPageBase>::~CPageSchedule() = default;

template <class TPageBase>
void CPageSchedule<TPageBase>::CreateControls()
{
    this->setObjectName("CPageSchedule");
    quillon::CDialogTemplate& t = this->Template();
    const int none = quillon::kNoControlId;

    m_pEnable = t.Place(new QCheckBox("Enable Schedule", this), IDC_ENABLE, 7, 5, 120, 10);

    t.Place(new QLabel("Name:", this), none, 7, 21, 46, 8);
    m_pName = t.Place(new QLineEdit(this), IDC_NAME, 56, 19, 215, 12);
    t.Place(new QLabel("Description:", this), none, 7, 36, 46, 8);
    m_pDescription = t.Place(new QLineEdit(this), IDC_DESCRIPTION, 56, 34, 215, 12);
    // The description (a solution's path of names) is often longer than its field: its tip
    // shows it whole.
    QObject::connect(m_pDescription, &QLineEdit::textChanged, m_pDescription,
        [edit = m_pDescription](const QString& text) { edit->setToolTip(quillon::ShownNameTip(text)); });

    t.Place(new QLabel("Start:", this), none, 7, 51, 46, 8);
    m_pDate = t.Place(new QDateEdit(this), IDC_START_DATE, 56, 49, 75, 12);
    m_pDate->setCalendarPopup(true);
    m_pDate->setDisplayFormat(ShortDateFormat());
    // The range a start time had on Windows; every date in it makes a time value.
    m_pDate->setDateRange(QDate(1970, 1, 1), QDate(3000, 12, 31));
    m_pTime = t.Place(new QTimeEdit(this), IDC_START_TIME, 135, 49, 55, 12);
    m_pTime->setDisplayFormat("HH:mm:ss");

    t.Place(new QGroupBox("Repeat", this), none, 7, 63, 55, 68);
    static const char* const kRepeatTexts[] = {"None", "Once", "Daily", "Weekly", "Monthly", "Timer"};
    m_pRepeat = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        auto* radio = t.Place(new QRadioButton(kRepeatTexts[i], this), kRepeatIds[i], 13,
            73 + 9 * i, 46, 10);
        m_pRepeat->addButton(radio, i);
    }

    // Four columns, Monday to Thursday over Friday to Sunday, each as wide as its longest day.
    t.Place(new QGroupBox("Days of week", this), none, 67, 63, 204, 37);
    static const char* const kDayTexts[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
        "Saturday", "Sunday"};
    static const int kColumnX[] = {73, 119, 169, 225};
    static const int kColumnWidth[] = {46, 50, 56, 44};
    for (int i = 0; i < 7; ++i)
        m_days[i] = t.Place(new QCheckBox(kDayTexts[i], this), kDayIds[i], kColumnX[i % 4],
            73 + 12 * (i / 4), kColumnWidth[i % 4], 10);

    t.Place(new QLabel("Days of month:", this), none, 67, 106, 56, 8);
    m_pDaysOfMonth = t.Place(new QLineEdit(this), IDC_DAYS_OF_MONTH, 124, 104, 147, 12);
    t.Place(new QLabel("Timer:", this), none, 67, 121, 56, 8);
    m_pTimer = t.Place(new QLineEdit(this), IDC_TIMER, 124, 119, 40, 12);
    t.Place(new QLabel("minutes", this), none, 168, 121, 40, 8);

    QObject::connect(m_pRepeat, &QButtonGroup::idClicked, this, [this](int) { OnRefresh(); });
    QObject::connect(m_pEnable, &QCheckBox::clicked, this, [this] { OnRefresh(); });
    for (QCheckBox* day : m_days)
        QObject::connect(day, &QCheckBox::clicked, this, [this] { OnDayClicked(); });
}

template <class TPageBase>
bool CPageSchedule<TPageBase>::OnInitDialog()
{
    TPageBase::OnInitDialog();
    if constexpr (kParvelle) {
        if (m_pItem)
            FillDefaultsFromItem();
    }
    this->UpdateData(false);
    return true;
}

template <class TPageBase>
void CPageSchedule<TPageBase>::FillDefaultsFromItem()
{
    CTansPoint& from = m_pItem->GetFromPoint();
    CTansPoint& to = m_pItem->GetToPoint();
    from.SetName(TrimCopy(from.GetName()));
    to.SetName(TrimCopy(to.GetName()));
    if (m_schedule.m_strName.empty()) {
        m_schedule.m_strName = from.GetName();
        if (!to.GetName().empty())
            m_schedule.m_strName += "-" + to.GetName();
    }
    if (m_schedule.m_strDescription.empty())
        m_schedule.m_strDescription = m_pItem->GetSolutionName() + "." + m_pItem->GetProjectName() +
            "." + m_pItem->GetJobName() + "." + from.GetName();
}

template <class TPageBase>
bool CPageSchedule<TPageBase>::DoDataExchange(bool saveAndValidate)
{
    if (!saveAndValidate) {
        LoadControls();
        return true;
    }
    CDBScheduleObj row(m_schedule);
    if (!ReadControls(row))
        return false;
    m_schedule = row;
    return true;
}

template <class TPageBase>
void CPageSchedule<TPageBase>::LoadControls()
{
    m_pEnable->setChecked(m_schedule.m_nEnabled == 1);
    m_pName->setText(Text(m_schedule.m_strName));
    m_pDescription->setText(Text(m_schedule.m_strDescription));
    // No Repeat of the page's is chosen for a value outside its buttons.
    quillon::CheckRadioIndex(m_pRepeat, m_schedule.m_nRepeat);
    m_pDaysOfMonth->setText(Text(m_schedule.m_strDaysOfMonth));
    quillon::WriteIntegerEdit(m_pTimer, m_schedule.m_nTimer);

    const time_t start = m_schedule.m_tStartDateTime;
    tm parts {};
    if (localtime_r(&start, &parts)) {
        m_pDate->setDate(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday));
        // A leap second shows as the second before it.
        m_pTime->setTime(QTime(parts.tm_hour, parts.tm_min, std::min(parts.tm_sec, 59)));
    }
    m_shownStart = {start, m_pDate->date(), m_pTime->time()};
    for (size_t i = 0; i < m_days.size(); ++i)
        m_days[i]->setChecked((m_schedule.m_nDaysOfWeek & kDayBits[i]) != 0);
    UpdateEnabling();
}

template <class TPageBase>
bool CPageSchedule<TPageBase>::ReadControls(CDBScheduleObj& row)
{
    row.m_strName = m_pName->text().toStdString();
    row.m_strDescription = m_pDescription->text().toStdString();
    row.m_nRepeat = m_pRepeat->checkedId();
    row.m_strDaysOfMonth = m_pDaysOfMonth->text().toStdString();
    if (!quillon::ReadIntegerEdit(m_pTimer, row.m_nTimer))
        return false;
    row.m_nEnabled = m_pEnable->isChecked() ? 1 : 0;

    // Local time, daylight saving decided by the C library; a time inside the hour a change to
    // summer time skips becomes the time mktime makes of it (the hour after). Pickers that still
    // show the loaded start keep it to the second, also in the hour that comes twice when summer
    // time ends, where mktime would have to guess which of the two was meant.
    const QDate date = m_pDate->date();
    const QTime time = m_pTime->time();
    if (date == m_shownStart.date && time == m_shownStart.time)
        row.m_tStartDateTime = m_shownStart.start;
    else
        row.m_tStartDateTime = quillon::MakeLocalTime(date.year(), date.month(), date.day(),
            time.hour(), time.minute(), time.second());

    // Bits beyond the seven days stay as they were.
    for (size_t i = 0; i < m_days.size(); ++i) {
        if (m_days[i]->isChecked())
            row.m_nDaysOfWeek |= kDayBits[i];
        else
            row.m_nDaysOfWeek &= ~kDayBits[i];
    }
    return true;
}

template <class TPageBase>
void CPageSchedule<TPageBase>::UpdateEnabling()
{
    const bool enabled = m_schedule.m_nEnabled == 1;
    const int repeat = m_schedule.m_nRepeat;
    m_pName->setEnabled(enabled);
    m_pDescription->setEnabled(enabled);
    for (QAbstractButton* button : m_pRepeat->buttons())
        button->setEnabled(enabled);
    // A Repeat outside 0 to 5 enables as None does.
    m_pDate->setEnabled(enabled && repeat == CDBScheduleObj::RepeatOnce);
    m_pTime->setEnabled(enabled && repeat >= CDBScheduleObj::RepeatOnce &&
        repeat <= CDBScheduleObj::RepeatTimer);
    for (QCheckBox* day : m_days)
        day->setEnabled(enabled && repeat == CDBScheduleObj::RepeatWeekly);
    m_pDaysOfMonth->setEnabled(enabled && repeat == CDBScheduleObj::RepeatMonthly);
    m_pTimer->setEnabled(enabled && repeat == CDBScheduleObj::RepeatTimer);
    m_pEnable->setEnabled(true);
}

template <class TPageBase>
void CPageSchedule<TPageBase>::OnRefresh()
{
    // A refused read leaves the controls as the user left them.
    if (this->UpdateData(true))
        this->UpdateData(false);
}

template <class TPageBase>
void CPageSchedule<TPageBase>::OnDayClicked()
{
    this->UpdateData(true);
}

template <class TPageBase>
int CPageSchedule<TPageBase>::Validate()
{
    if (!this->UpdateData(true))
        return 0;
    std::string error;
    if (!m_schedule.Validate(error)) {
        InfoBox(quillon::BoxOwner(this), error, "Message");
        return 0;
    }
    return 1;
}

template <class TPageBase>
bool CPageSchedule<TPageBase>::OnApply()
{
    if constexpr (kParvelle) {
        if (!Validate())
            return false;
        if (m_pItem)
            m_pItem->GetSchedule().CopyFrom(m_schedule);
        return true;
    } else {
        return TPageBase::OnApply();
    }
}

template <class TPageBase>
int CPageSchedule<TPageBase>::OnWizardNext()
{
    if constexpr (kParvelle)
        return OnApply() ? 0 : -1;
    else
        return TPageBase::OnWizardNext();
}

template class CPageSchedule<CPageRoot>;
template class CPageSchedule<CPageWizard>;
