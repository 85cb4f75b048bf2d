// The settings values the stages report: built out of line, so that a report site in the launcher
// is one call inside its observer test.
#include "launcher/launch_observer.h"

SettingValue::SettingValue() = default;
SettingValue::SettingValue(const SettingValue& other) = default;
SettingValue& SettingValue::operator=(const SettingValue& other) = default;
SettingValue::~SettingValue() = default;

SettingValue SettingValue::Text(const CString& text) {
  SettingValue value;
  if (!text.IsEmpty()) {
    value.kind = Kind::kText;
    value.text = text;
  }
  return value;
}

SettingValue SettingValue::List(const CStringArray& items, int from) {
  SettingValue value;
  value.kind = Kind::kList;
  for (int i = from; i < items.GetSize(); ++i) value.list.Add(items[i]);
  return value;
}

SettingValue SettingValue::Flag(bool flag) {
  SettingValue value;
  value.kind = Kind::kFlag;
  value.flag = flag;
  return value;
}

SettingValue SettingValue::Number(long long number, const char* unit) {
  SettingValue value;
  value.kind = Kind::kNumber;
  value.number = number;
  value.text = unit;
  return value;
}
