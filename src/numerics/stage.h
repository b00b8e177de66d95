#pragma once
// One stage of the cascade as a value, in each domain. A stage of order 1 has no s^2 or
// z^2 term (K2, Q, N2, D2 unused); every other order counts as 2.
//   s domain: (K2 s^2 + K1 s + K0) / (s^2 + s Wo / Q + Wo^2), order 1: (K1 s + K0) / (s + Wo)
//   z domain: (N2 z^2 + N1 z + N0) / (D2 z^2 + D1 z + D0)
// Wo is in rad/s.

namespace talverne {

struct SStage {
  int order = 2;
  long double K2 = 0, K1 = 0, K0 = 0, Q = 0, Wo = 0;
};

struct ZStage {
  int order = 2;
  long double N2 = 0, N1 = 0, N0 = 0, D2 = 0, D1 = 0, D0 = 0;
};

inline bool IsFirstOrder(int order) { return order == 1; }

// Row i of a stage table: any record with StageOrder and the coefficient arrays (the
// design, a design file's record).
template <class Table>
SStage SStageAt(const Table& t, int i) {
  return {t.StageOrder[i], t.K2[i], t.K1[i], t.K0[i], t.Q[i], t.Wo[i]};
}
template <class Table>
ZStage ZStageAt(const Table& t, int i) {
  return {t.StageOrder[i], t.N2[i], t.N1[i], t.N0[i], t.D2[i], t.D1[i], t.D0[i]};
}

// Writes the coefficients of row i, rounded to the table's doubles; StageOrder stays.
template <class Table>
void PutSStage(Table& t, int i, const SStage& s) {
  t.K2[i] = static_cast<double>(s.K2);
  t.K1[i] = static_cast<double>(s.K1);
  t.K0[i] = static_cast<double>(s.K0);
  t.Q[i] = static_cast<double>(s.Q);
  t.Wo[i] = static_cast<double>(s.Wo);
}
template <class Table>
void PutZStage(Table& t, int i, const ZStage& z) {
  t.N2[i] = static_cast<double>(z.N2);
  t.N1[i] = static_cast<double>(z.N1);
  t.N0[i] = static_cast<double>(z.N0);
  t.D2[i] = static_cast<double>(z.D2);
  t.D1[i] = static_cast<double>(z.D1);
  t.D0[i] = static_cast<double>(z.D0);
}

}  // namespace talverne
