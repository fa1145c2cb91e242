// What the module tests share: a modules folder of their own, the journal the
// modules write, and a view that remembers what it was shown.
#pragma once

#include "modules/loader/module_file.h"
#include "platform/runtime/headless_view.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/view.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace korv::test {

inline const std::filesystem::path kBuiltModules = std::filesystem::path(KORV_BIN_DIR) / "modules";
inline const std::filesystem::path kModuleFixtures = std::filesystem::path(KORV_BIN_DIR) / "module_fixtures";

// A folder that is removed with everything in it when the test ends.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("korv-modules-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A copy of the ten built modules, to be broken one way or another.
inline void CopyBuiltModules(const std::filesystem::path& to) {
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(kBuiltModules)) {
    std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// One of the fixture libraries (build/bin/module_fixtures), by its base name.
inline std::filesystem::path FixtureLibrary(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return kModuleFixtures / ModuleFileName(upper);
}

// Points KORVALIN_JOURNAL at a fresh file for the life of the object.
class Journal {
 public:
  explicit Journal(const std::filesystem::path& folder) : path_(folder / "journal.jsonl") {
    ::setenv("KORVALIN_JOURNAL", path_.c_str(), 1);
  }
  ~Journal() { ::unsetenv("KORVALIN_JOURNAL"); }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Every line, parsed; a line that is not a JSON object fails the test.
  std::vector<QJsonObject> Lines() const {
    std::vector<QJsonObject> lines;
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      QJsonParseError error;
      const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
      EXPECT_TRUE(error.error == QJsonParseError::NoError && document.isObject())
          << "not a JSON line: " << line;
      lines.push_back(document.object());
    }
    return lines;
  }

  // "QDTX INIT", "QDTX KILL" for the step lines, in the order written.
  std::vector<std::string> Steps() const {
    std::vector<std::string> steps;
    for (const QJsonObject& line : Lines()) {
      if (line.contains("step")) {
        steps.push_back(line["module"].toString().toStdString() + " " +
                        line["step"].toString().toStdString());
      }
    }
    return steps;
  }

  // The entry-call lines of `module`.
  std::vector<QJsonObject> Calls(const std::string& module) const {
    std::vector<QJsonObject> calls;
    for (const QJsonObject& line : Lines()) {
      if (line.contains("procedure") && line["module"].toString().toStdString() == module)
        calls.push_back(line);
    }
    return calls;
  }

 private:
  std::filesystem::path path_;
};

// The headless view (message boxes still go to standard error and take their
// default button) that also remembers the message boxes and the windows it
// was shown, so a test can see what a person would have seen.
class RecordingView final : public View {
 public:
  struct SeenWindow {
    WindowState state;
    std::map<ControlNumber, Control> controls;
    bool closed = false;
  };

  bool Interactive() const override { return false; }

  void Update(const WindowChanges& changes) override {
    std::lock_guard lock(mutex_);
    SeenWindow& window = windows_[changes.state.id];
    window.state = changes.state;
    for (const Control& control : changes.controls) window.controls[control.number] = control;
    for (ControlNumber removed : changes.removed) window.controls.erase(removed);
    if (changes.closed) window.closed = true;
  }

  std::int32_t MessageBox(const MessageBoxRequest& request) override {
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(request);
    }
    return headless_.MessageBox(request);
  }

  void SetBusyCursor(bool) override {}

  std::vector<MessageBoxRequest> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

  // The window last seen with this caption.
  std::optional<SeenWindow> WindowCaptioned(const std::string& caption) const {
    std::lock_guard lock(mutex_);
    std::optional<SeenWindow> found;
    for (const auto& [id, window] : windows_) {
      if (window.state.caption == caption) found = window;
    }
    return found;
  }

  std::size_t WindowCount() const {
    std::lock_guard lock(mutex_);
    return windows_.size();
  }

  // Installs a fresh one as the process view.
  static std::shared_ptr<RecordingView> Install() {
    auto view = std::make_shared<RecordingView>();
    InstallView(view);
    return view;
  }

 private:
  mutable std::mutex mutex_;
  HeadlessView headless_;
  std::vector<MessageBoxRequest> messages_;
  std::map<WindowId, SeenWindow> windows_;
};

}  // namespace korv::test
