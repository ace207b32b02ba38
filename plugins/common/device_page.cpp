/*
 * Builds the settings page once, on create(): a host-style frame with its heading, a combo box of
 * device choices, then one spin box per number field. Each control's initial value comes from
 * ReadSetting, and each change is written at once with WriteSetting to the spec's section. The
 * widget is tracked through a QPointer, so the destructor deletes it only while Qt has not already
 * done so.
 */
#include "device_page.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "host_link.h"
#include "page_frame.h"

namespace output_common {

namespace {
// The combo box is sized for this many characters instead of its longest description, so long
// descriptions do not widen the page.
constexpr int kListMinimumCharacters = 12;
}  // namespace

DevicePage::DevicePage(DevicePageSpec params, std::vector<DeviceChoice> choices)
    : spec_(std::move(params)), choices_(std::move(choices)) {}

DevicePage::~DevicePage() {
    // QPointer turns null once the parent has deleted the widget, and deleting null does nothing.
    delete page_.data();
}

std::string DevicePage::StoredId() const {
    return ReadSetting(spec_.section, spec_.key, spec_.defaultId);
}

void DevicePage::AddNumber(QWidget* page, QFormLayout* form, const NumberField& field) {
    auto* box = new QSpinBox(page);
    box->setObjectName(QString::fromStdString(field.key));
    box->setRange(field.min, field.max);
    // A stored text that is no number in range shows (and is read as) the default.
    bool ok = false;
    // E.g. a stored "abc" fails toInt, and a stored "5000" with max 2000 is out of range; both
    // show field.def.
    const int stored = QString::fromStdString(ReadSetting(spec_.section, field.key, "")).toInt(&ok);
    box->setValue(ok && stored >= field.min && stored <= field.max ? stored : field.def);
    // Connected after setValue, so showing the stored or default value writes nothing; a value is
    // written only when the user changes it. The page is the context object, so the connection
    // ends with it.
    QObject::connect(box, &QSpinBox::valueChanged, page, [this, key = field.key](int value) {
        WriteSetting(spec_.section, key, std::to_string(value));
    });
    form->addRow(QString::fromStdString(field.label), box);
}

void DevicePage::create(void* parent, int32_t x, int32_t y) {
    // Further calls while the widget exists do nothing; once it is gone page_ is null and a new
    // page is built.
    if (page_) return;
    auto* page = new QWidget(static_cast<QWidget*>(parent));
    page->setObjectName(QString::fromStdString(spec_.section + "_page"));
    page->setGeometry(HostPageRect(page->parentWidget(), x, y));
    QVBoxLayout* layout = StartHostStylePage(page, QString::fromStdString(spec_.title));
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addLayout(form);
    layout->addStretch(1);

    auto* list = new QComboBox(page);
    list->setObjectName("device");
    // A device's description can be long: the list takes the page's width, not its text's.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(kListMinimumCharacters);
    const std::string stored = StoredId();
    bool storedListed = false;
    for (const DeviceChoice& choice : choices_) {
        storedListed = storedListed || choice.id == stored;
        list->addItem(QString::fromStdString(choice.description),
                      QString::fromStdString(choice.id));
    }
    // A stored device that is not present now stays selectable, so that opening the page
    // does not lose the user's choice.
    if (!storedListed) {
        // An unlisted stored id is shown with the id itself as its text.
        list->addItem(QString::fromStdString(stored), QString::fromStdString(stored));
    }
    // findData returns the first item whose data equals the stored id, which always exists after
    // the step above.
    list->setCurrentIndex(list->findData(QString::fromStdString(stored)));
    // Connected after setCurrentIndex, so selecting the stored item while building does not write
    // it back.
    QObject::connect(list, &QComboBox::currentIndexChanged, page, [this, list](int index) {
        // The index is -1 when the list has no current item; nothing is written then.
        if (index < 0) return;
        WriteSetting(spec_.section, spec_.key, list->itemData(index).toString().toStdString());
    });
    form->addRow(QString::fromStdString(spec_.label), list);
    for (const NumberField& field : spec_.numbers) AddNumber(page, form, field);

    page->show();
    page_ = page;
}

}  // namespace output_common
