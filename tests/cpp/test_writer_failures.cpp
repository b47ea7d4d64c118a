// A writer step that fails is logged as "<step>: <status>" by the "halvex-export" logger and thrown.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <arrow/api.h>

#include "LogCapture.h"
#include "core/ExportLogger.h"
#include "writer/ArrowWriter.h"

namespace {

namespace fs = std::filesystem;
using halvex::xport::writer::saveArrowToCSV;
using halvex::xport::writer::saveArrowToFile;
using halvex::xport::writer::saveArrowToParquet;

// Uses EXPECT because the ASSERT macros need a function returning void.
std::shared_ptr<arrow::Table> oneColumn() {
  arrow::DoubleBuilder builder;
  EXPECT_TRUE(builder.AppendValues({1.0, 2.0}).ok());
  std::shared_ptr<arrow::Array> column;
  EXPECT_TRUE(builder.Finish(&column).ok());
  return arrow::Table::Make(arrow::schema({arrow::field("x-min", arrow::float64())}), {column});
}

// A field stays empty if nothing was logged or no `std::runtime_error` was caught.
struct Failure {
  std::string log;    // "error|<function>|<text>"
  std::string error;  // what() of the exception
};

template <class Write>
Failure failureOf(Write&& write) {
  // The capture must exist before `write` runs. Its pattern joins level, function and text with
  // bars, the form the expected prefixes are built in.
  LogCapture capture(halvex::xport::core::exportLogger(), "%l|%!|%v");
  Failure out;
  try {
    write();
    // Reached only if `write` returns normally; the test then fails, but the captured log is still
    // returned.
    ADD_FAILURE() << "written";
  } catch (const std::runtime_error& e) {
    out.error = e.what();
  }
  const auto lines = capture.lines();
  // Only the last line is kept, so earlier messages do not affect the comparison.
  if (!lines.empty()) out.log = lines.back();
  return out;
}

class WriterFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("halvex-writer-failures-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Clears what an interrupted run may have left under the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "folder");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(WriterFailures, OpenNamesThePathAndRefusesAFolder) {
  const auto table = oneColumn();
  // The parent directories are never created, so the open itself has to fail. `folder` does exist,
  // but as a directory.
  const std::string missing = (dir_ / "no" / "such" / "out").string();
  const std::string folder = (dir_ / "folder").string();
  // The logged and thrown texts are separate because they differ: the log says "for writing", the
  // exception does not.
  struct Row {
    const char* name;
    std::function<void(const std::string&)> write;
    std::string function, open_logged, open_thrown;
  };
  const std::vector<Row> rows = {
      {"arrow", [&](const std::string& p) { saveArrowToFile(table, p); },
       "halvex::xport::writer::saveArrowToFile", "Failed to open Arrow file for writing", "Failed to open Arrow file"},
      {"csv", [&](const std::string& p) { saveArrowToCSV(table, nullptr, p); },
       "halvex::xport::writer::saveArrowToCSV", "Failed to open CSV file for writing", "Failed to open CSV file"},
      {"parquet", [&](const std::string& p) { saveArrowToParquet(table, nullptr, p); },
       "halvex::xport::writer::saveArrowToParquet", "Failed to open Parquet file for writing", "Failed to open Parquet file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Failure open = failureOf([&] { row.write(missing); });
    // The exception is compared whole, for example "Failed to open CSV file: " followed by the
    // path.
    EXPECT_EQ(open.error, row.open_thrown + ": " + missing);
    const std::string logged = "error|" + row.function + "|" + row.open_logged + ": ";
    // `rfind` from position 0 can match only at the start, so this is a prefix test; the status
    // wording after it is left open.
    EXPECT_EQ(open.log.rfind(logged, 0), 0u) << open.log;
    EXPECT_GT(open.log.size(), logged.size()) << "the status follows";

    const Failure onto_folder = failureOf([&] { row.write(folder); });
    EXPECT_EQ(onto_folder.error, row.open_thrown + ": " + folder);
    EXPECT_EQ(onto_folder.log.rfind(logged, 0), 0u) << onto_folder.log;
  }
}

}  // namespace
