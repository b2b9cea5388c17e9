#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "symbolic/decimal_format.h"
#include "symbolic/float_forms.h"

namespace {

std::vector<uint32_t> random_words(int count) {
  std::mt19937 random(1);
  std::vector<uint32_t> words(count);
  for (uint32_t& word : words) word = random();
  return words;
}

// fd's work without the console: the word's value and its text.
void BM_FormatIeeeWord(benchmark::State& state) {
  std::vector<uint32_t> words = random_words(4096);
  size_t i = 0;
  char text[kDecimalTextSize];
  for (auto _ : state) {
    format_decimal(ieee_magnitude(words[i++ & 4095]), text, sizeof text);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FormatIeeeWord);

// The largest text either form gives: 39 integer digits.
void BM_FormatLargestFunctionValue(benchmark::State& state) {
  char text[kDecimalTextSize];
  double value = std::ldexp(16777215.0, 105);
  for (auto _ : state) {
    format_decimal(value, text, sizeof text);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FormatLargestFunctionValue);

// The largest double: 309 integer digits.
void BM_FormatLargestDouble(benchmark::State& state) {
  char text[kDecimalTextSize];
  for (auto _ : state) {
    format_decimal(1.7976931348623157e308, text, sizeof text);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FormatLargestDouble);

// df's work without the console: read, normalise, compose.
void BM_EncodeDecimal(benchmark::State& state) {
  const char* texts[] = {"1.5", "-2.5", "3.14159", "1e-30", "3.4e38", "0.1"};
  size_t i = 0;
  for (auto _ : state) {
    bool negative = false;
    double magnitude = 0;
    read_decimal_argument(texts[i++ % 6], &negative, &magnitude);
    int exponent = 0;
    uint32_t mantissa = 0;
    normalise_mantissa(magnitude, &exponent, &mantissa);
    benchmark::DoNotOptimize(ieee_word(exponent, mantissa, negative));
  }
}
BENCHMARK(BM_EncodeDecimal);

}  // namespace

BENCHMARK_MAIN();
