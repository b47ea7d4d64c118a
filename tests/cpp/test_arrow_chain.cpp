// Arrow and Parquet from the pyarrow wheel: a table round-trips through a Parquet file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <arrow/api.h>
#include <arrow/io/file.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <parquet/arrow/reader.h>
#include <parquet/arrow/writer.h>

namespace {

// Builds a two-column Arrow table in memory, writes it to a temporary Parquet file, reads it back
// and compares schema, row count and each value with the input vectors. The helper makes the table
// and the test drives the rest in strict order: the sink is closed before the file is opened for
// reading, and the file is removed once the table has been read. The helper checks with EXPECT
// because gtest's ASSERT macros need a function returning void.
std::shared_ptr<arrow::Table> makeTable(const std::vector<double>& values,
                                        const std::vector<uint32_t>& counts) {
  arrow::DoubleBuilder valueBuilder;
  arrow::UInt32Builder countBuilder;
  EXPECT_TRUE(valueBuilder.AppendValues(values).ok());
  EXPECT_TRUE(countBuilder.AppendValues(counts).ok());
  std::shared_ptr<arrow::Array> valueArray;
  std::shared_ptr<arrow::Array> countArray;
  EXPECT_TRUE(valueBuilder.Finish(&valueArray).ok());
  EXPECT_TRUE(countBuilder.Finish(&countArray).ok());
  auto schema = arrow::schema(
      {arrow::field("x-min", arrow::float64()), arrow::field("counts", arrow::uint32())});
  return arrow::Table::Make(schema, {valueArray, countArray});
}

TEST(ArrowChain, ParquetRoundTripKeepsFloat64AndUInt32Columns) {
  const std::vector<double> values = {-1.5, 0.0, 2.25, 1e300};
  // 4294967295 is the largest uint32, so a trip through a signed 32-bit column would show up here.
  const std::vector<uint32_t> counts = {1, 0, 4294967295u, 7};
  auto table = makeTable(values, counts);

  // The process id keeps test processes running at the same time from sharing a file.
  const auto path =
      (std::filesystem::path(::testing::TempDir()) /
       ("halvex_arrow_chain_" + std::to_string(::getpid()) + ".parquet"))
          .string();
  {
    auto sink = arrow::io::FileOutputStream::Open(path);
    ASSERT_TRUE(sink.ok()) << sink.status().ToString();
    auto props = parquet::WriterProperties::Builder().created_by("halvex-tests")->build();
    // Stores the Arrow schema in the file's metadata, from which the reader restores the column
    // types.
    auto arrowProps = parquet::ArrowWriterProperties::Builder().store_schema()->build();
    auto status = parquet::arrow::WriteTable(*table, arrow::default_memory_pool(), *sink,
                                             /*chunk_size=*/2, props, arrowProps);
    ASSERT_TRUE(status.ok()) << status.ToString();
    ASSERT_TRUE((*sink)->Close().ok());
  }

  auto input = arrow::io::ReadableFile::Open(path);
  ASSERT_TRUE(input.ok()) << input.status().ToString();
  auto reader = parquet::arrow::OpenFile(*input, arrow::default_memory_pool());
  ASSERT_TRUE(reader.ok()) << reader.status().ToString();
  // Four rows at chunk_size 2 give 4 / 2 = 2 row groups.
  EXPECT_EQ((*reader)->num_row_groups(), 2);
  std::shared_ptr<arrow::Table> back;
  auto status = (*reader)->ReadTable(&back);
  ASSERT_TRUE(status.ok()) << status.ToString();
  ASSERT_TRUE((*input)->Close().ok());
  std::filesystem::remove(path);

  ASSERT_TRUE(back->schema()->Equals(*table->schema())) << back->schema()->ToString();
  ASSERT_EQ(back->num_rows(), static_cast<int64_t>(values.size()));
  // A column read from two row groups may arrive in several chunks; merging them lets chunk(0)
  // below cover all four rows.
  auto combined = back->CombineChunks();
  ASSERT_TRUE(combined.ok());
  // The static casts check nothing at run time; they rely on the schema assertion above.
  auto valueColumn =
      std::static_pointer_cast<arrow::DoubleArray>((*combined)->column(0)->chunk(0));
  auto countColumn =
      std::static_pointer_cast<arrow::UInt32Array>((*combined)->column(1)->chunk(0));
  for (size_t i = 0; i < values.size(); ++i) {
    // Exact comparison, so a NaN among the inputs would fail even if kept.
    EXPECT_EQ(valueColumn->Value(i), values[i]) << "row " << i;
    EXPECT_EQ(countColumn->Value(i), counts[i]) << "row " << i;
  }
  EXPECT_EQ(back->schema()->field(1)->type()->id(), arrow::Type::UINT32);
}

}  // namespace
