#include "design/order_estimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/numbers.h"
#include "numerics/s_to_z.h"
#include "numerics/special_functions.h"

namespace talverne {

namespace {

bool IsBand(FilterType t) { return t == FilterType::BandPass || t == FilterType::BandReject; }

// An estimate as a stored order: non-finite or huge estimates are capped before they
// meet the 16-bit field.
std::int16_t CappedOrder(long double order) {
  if (!(order < kOrderCap)) return static_cast<std::int16_t>(kOrderCap);
  return static_cast<std::int16_t>(order);
}

// 10^(dB/10) - 1, the loss factor of an attenuation.
long double LossFactor(long double db) { return Power(10.0L, db / 10.0L) - 1.0L; }

}  // namespace

bool CheckSpecification(const DesignState& d) {
  const double fp = d.PassBandCutoff, fs = d.StopBandCutoff;
  const double fp1 = d.LowerPassBandCutoff, fs1 = d.LowerStopBandCutoff;
  const double fp2 = d.UpperPassBandCutoff, fs2 = d.UpperStopBandCutoff;
  const double Ap = d.PassBandRipple, As = d.StopBandAtten;
  const bool losses = Ap > 0 && As > 0 && Ap < As;
  switch (d.FilterType) {
    case FilterType::LowPass:
      return fp > 0 && fs > 0 && fs > fp && losses;
    case FilterType::HighPass:
      return fp > 0 && fs > 0 && fs < fp && losses;
    case FilterType::BandPass:
      return fp1 > 0 && fs1 > 0 && fs1 < fp1 && fp2 > 0 && fs2 > 0 && fs2 > fp2 && losses && fp1 < fp2 &&
             fp1 < fs2 && fs1 < fp2 && fs1 < fs2;
    case FilterType::BandReject:
      return fp1 > 0 && fs1 > 0 && fs1 > fp1 && fp2 > 0 && fs2 > 0 && fs2 < fp2 && losses && fp1 < fp2 &&
             fp1 < fs2 && fs1 < fp2 && fs1 < fs2;
    case FilterType::NonStandard:
      break;
  }
  return false;
}

bool CheckClock(const DesignState& d) {
  constexpr long double kPi = std::numbers::pi_v<long double>;
  const long double fc = d.ClockFreq;
  if (IsBand(d.FilterType)) return !(kPi * d.UpperPassBandCutoff > fc || kPi * d.UpperStopBandCutoff >= fc);
  return !(kPi * d.PassBandCutoff > fc || kPi * d.StopBandCutoff >= fc);
}

void ComputePrototypeRatio(DesignState& d, long double f1, long double f2, long double f3, long double f4) {
  switch (d.FilterType) {
    case FilterType::LowPass:
      d.ReferenceFreq = static_cast<double>(f1);
      d.SelectivityRatio = static_cast<double>(f2 / f1);
      break;
    case FilterType::HighPass:
      d.ReferenceFreq = static_cast<double>(f1);
      d.SelectivityRatio = static_cast<double>(f1 / f2);
      break;
    case FilterType::BandPass:
      // The stop edge geometrically closer to the pass band sets the ratio.
      d.ReferenceFreq = static_cast<double>(std::sqrt(f1 * f3));
      if (f1 * f3 / f4 > f2)
        d.SelectivityRatio = static_cast<double>((f4 * f4 - f1 * f3) / (f4 * (f3 - f1)));
      else
        d.SelectivityRatio = static_cast<double>((f1 * f3 - f2 * f2) / (f2 * (f3 - f1)));
      d.RelativeBandwidth = static_cast<double>((f3 - f1) / std::sqrt(f1 * f3));
      break;
    case FilterType::BandReject: {
      // The design is centred on the pass band edges, so each stop edge is measured by its
      // image under that same transformation, (f3 - f1) f / |f1 f3 - f^2|; the nearer one
      // sets the ratio. For geometrically symmetric edges this equals the ratio taken about
      // the stop edges' own centre (f2 f4), which for other edges, and so for every
      // prewarped band, overstates the selectivity: the design then missed its stop band
      // attenuation by up to a dozen dB.
      d.ReferenceFreq = static_cast<double>(std::sqrt(f1 * f3));
      const long double image2 = (f3 - f1) * f2 / std::fabs(f1 * f3 - f2 * f2);
      const long double image4 = (f3 - f1) * f4 / std::fabs(f1 * f3 - f4 * f4);
      d.SelectivityRatio = static_cast<double>(std::min(image2, image4));
      d.RelativeBandwidth = static_cast<double>((f3 - f1) / std::sqrt(f1 * f3));
      break;
    }
    case FilterType::NonStandard:
      break;
  }
}

namespace {

// The estimates on the ratio of the stop band's loss factor to the pass band's, which
// Find Order forms once for all three.
std::int16_t ButterworthOrderOf(const DesignState& d, long double a, long double ratio, long double lossRatio) {
  // A ratio that rounds to 1 gives an infinite n, which lands on the cap.
  const long double n = std::log(lossRatio) / (2.0L * std::log(ratio / a));
  long double order = (n > 1000.0L || !std::isfinite(n)) ? kOrderCap : std::trunc(n + 1.0L);
  if (IsBand(d.FilterType)) order *= 2;
  return static_cast<std::int16_t>(order);  // at most 4000
}

std::int16_t ChebyshevOrderOf(const DesignState& d, long double a, long double ratio, long double lossRatio) {
  const long double n = Acosh(std::sqrt(lossRatio)) / Acosh(ratio / a);
  long double order = std::trunc(n + 1.0L);
  if (IsBand(d.FilterType)) order *= 2;
  return CappedOrder(order);
}

std::int16_t EllipticOrderOf(const DesignState& d, long double a, long double ratio, long double apLoss,
                             long double asLoss) {
  const long double k = a / ratio;
  const long double k1 = std::sqrt(apLoss / asLoss);
  // K(sqrt(1 - k1^2)) taken directly: with As - Ap above about 190 dB, 1 - k1^2 rounds to 1
  // and the estimate would fall back to the Chebyshev order.
  const long double n = EllipticK(k) * EllipticKComplement(k1) / (EllipticK(k1) * EllipticKComplement(k));
  long double order = std::trunc(n + 1.0L);
  if (IsBand(d.FilterType)) order *= 2;
  if (!(order <= d.ChebyshevOrder)) order = d.ChebyshevOrder;
  return CappedOrder(order);
}

}  // namespace

std::int16_t EstimateButterworthOrder(const DesignState& d, long double a, long double ratio, long double apDb,
                                      long double asDb) {
  return ButterworthOrderOf(d, a, ratio, LossFactor(asDb) / LossFactor(apDb));
}

std::int16_t EstimateChebyshevOrder(const DesignState& d, long double a, long double ratio, long double apDb,
                                    long double asDb) {
  return ChebyshevOrderOf(d, a, ratio, LossFactor(asDb) / LossFactor(apDb));
}

std::int16_t EstimateEllipticOrder(const DesignState& d, long double a, long double ratio, long double apDb,
                                   long double asDb) {
  return EllipticOrderOf(d, a, ratio, LossFactor(apDb), LossFactor(asDb));
}

namespace {

// The specification's fields, in window field order (the clock last).
std::span<double* const> SpecFields(DesignState& d, std::array<double*, 7>& store) {
  if (IsBand(d.FilterType)) {
    store = {&d.LowerStopBandCutoff, &d.LowerPassBandCutoff, &d.UpperPassBandCutoff, &d.UpperStopBandCutoff,
             &d.PassBandRipple, &d.StopBandAtten, &d.ClockFreq};
    return std::span<double* const>(store.data(), 7);
  }
  store = {&d.PassBandCutoff, &d.StopBandCutoff, &d.PassBandRipple, &d.StopBandAtten, &d.ClockFreq, nullptr, nullptr};
  return std::span<double* const>(store.data(), 5);
}

// The edges and the clock are in hertz from here on.
OrderResult EstimateOrders(DesignState& d) {
  const bool band = IsBand(d.FilterType);
  const double scale = d.FreqUnitScale;
  auto estimate = [&d]() {
    const long double apLoss = LossFactor(d.PassBandRipple), asLoss = LossFactor(d.StopBandAtten);
    const long double ratio = d.SelectivityRatio;
    d.ButterworthOrder = ButterworthOrderOf(d, 1.0L, ratio, asLoss / apLoss);
    d.ChebyshevOrder = ChebyshevOrderOf(d, 1.0L, ratio, asLoss / apLoss);
    d.EllipticOrder = EllipticOrderOf(d, 1.0L, ratio, apLoss, asLoss);
  };

  if (d.DataType == DataType::Continuous) {
    if (band)
      ComputePrototypeRatio(d, d.LowerPassBandCutoff, d.LowerStopBandCutoff, d.UpperPassBandCutoff,
                            d.UpperStopBandCutoff);
    else
      ComputePrototypeRatio(d, d.PassBandCutoff, d.StopBandCutoff, 0.0L, 0.0L);
    if (d.StopBandAtten >= 3000.0 || d.PassBandRipple >= 3000.0) return OrderResult::GetSerious;
    estimate();
    return OrderResult::Ok;
  }

  if (!CheckClock(d)) return OrderResult::BadClock;
  const long double fc = d.ClockFreq;
  if (band) {
    const long double fp1 = PrewarpFreq(d.LowerPassBandCutoff, fc);
    const long double fp2 = PrewarpFreq(d.UpperPassBandCutoff, fc);
    const long double fs1 = PrewarpFreq(d.LowerStopBandCutoff, fc);
    const long double fs2 = PrewarpFreq(d.UpperStopBandCutoff, fc);
    ComputePrototypeRatio(d, fp1, fs1, fp2, fs2);
    estimate();
    d.WarpedLowerPass = static_cast<double>(fp1 / scale);
    d.WarpedUpperPass = static_cast<double>(fp2 / scale);
    d.WarpedLowerStop = static_cast<double>(fs1 / scale);
    d.WarpedUpperStop = static_cast<double>(fs2 / scale);
  } else {
    const long double fp = PrewarpFreq(d.PassBandCutoff, fc);
    const long double fs = PrewarpFreq(d.StopBandCutoff, fc);
    ComputePrototypeRatio(d, fp, fs, 0.0L, 0.0L);
    estimate();
    d.WarpedPassCutoff = static_cast<double>(fp / scale);
    d.WarpedStopCutoff = static_cast<double>(fs / scale);
  }
  return OrderResult::Ok;
}

}  // namespace

OrderResult FindOrder(DesignState& d, std::span<const std::string> fieldTexts) {
  std::array<double*, 7> store{};
  const std::span<double* const> fields = SpecFields(d, store);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string empty;
    const std::string& text = i < fieldTexts.size() ? fieldTexts[i] : empty;
    ParseNumber(text, *fields[i], d.FieldError.flag[static_cast<int>(i) + 1]);
  }

  if (!CheckSpecification(d)) return OrderResult::BadSpec;

  const double scale = d.FreqUnitScale;
  if (IsBand(d.FilterType)) {
    d.LowerPassBandCutoff *= scale;
    d.UpperPassBandCutoff *= scale;
    d.LowerStopBandCutoff *= scale;
    d.UpperStopBandCutoff *= scale;
  } else {
    d.PassBandCutoff *= scale;
    d.StopBandCutoff *= scale;
  }
  d.ClockFreq *= scale;
  return EstimateOrders(d);
}

OrderResult FindOrder(DesignState& d, const StandardSpec& spec) {
  const bool band = IsBand(d.FilterType);
  const double lowHigh[] = {spec.passHz, spec.stopHz, spec.rippleDb, spec.attenDb, spec.clockHz};
  const double bands[] = {spec.lowerStopHz, spec.lowerPassHz, spec.upperPassHz, spec.upperStopHz,
                          spec.rippleDb,    spec.attenDb,     spec.clockHz};
  std::array<double*, 7> store{};
  const std::span<double* const> fields = SpecFields(d, store);
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = band ? bands[i] : lowHigh[i];
  // The rules compare edges with edges, so hertz serve as well as display units.
  if (!CheckSpecification(d)) return OrderResult::BadSpec;
  return EstimateOrders(d);
}

StandardSpec StoredSpec(const DesignState& d) {
  return {d.PassBandCutoff,      d.StopBandCutoff,      d.LowerPassBandCutoff,
          d.UpperPassBandCutoff, d.LowerStopBandCutoff, d.UpperStopBandCutoff,
          d.PassBandRipple,      d.StopBandAtten,       d.ClockFreq};
}

}  // namespace talverne
