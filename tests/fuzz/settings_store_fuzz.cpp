// The settings store with any section, key and value: a save either fails with the store's
// failure and leaves the file as it was, or the value reads back byte for byte and every other
// value stays.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/failure.h"
#include "platform/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nimbrel;
  FuzzedDataProvider input(data, size);
  const std::string section = input.ConsumeRandomLengthString(64);
  const std::string key = input.ConsumeRandomLengthString(64);
  const std::string value = input.ConsumeRemainingBytesAsString();

  const std::string app = "Nimbrel Browser";
  SettingsStore store(fuzz::ScratchFolder());
  std::remove(store.FilePath(app).c_str());
  store.SaveSetting(app, "Settings", "Start-Up Page", "kept\f\x01 ");
  try {
    store.SaveSetting(app, section, key, value);
  } catch (const Failure&) {
    fuzz::Check(store.GetSetting(app, "Settings", "Start-Up Page", "") == "kept\f\x01 ",
                "a failed save changes nothing");
    return 0;
  }
  fuzz::Check(store.GetSetting(app, section, key, "\x01no value") == value,
              "a value reads back byte for byte");
  if (section != "Settings" || key != "Start-Up Page")
    fuzz::Check(store.GetSetting(app, "Settings", "Start-Up Page", "") == "kept\f\x01 ",
                "other values stay");
  return 0;
}
