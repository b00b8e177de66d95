/*
 * Serves the keys of a plot already on the screen: F1 draws the notice, prints, then swaps the
 * notice for the finished one, and Esc closes the graphics and returns to text.
 */
#include "plots/plot_screen.h"

#include <string>

#include "plots/plots.h"
#include "ui/dialogs.h"

namespace talverne {

void RunPlotKeys(GraphicsDevice& g, Platform& p, const PrintNotice& notice) {
  std::string printFailure;
  for (;;) {
    const Key key = p.kit.ReadKey();
    if (key == keys::F1) {
      notice.draw(g, "Printing ... Please Wait");
      p.kit.KeyPressed();  // shows the notice while the job is handed over
      std::string reason;
      PrintingNotice unfinished(p.kit, &g);
      // A failure waits until Esc; a later success does not clear it, and a later failure replaces
      // it.
      if (!ScreenHardCopy(g, p.printer, &reason, &unfinished)) printFailure = reason;
      g.SetColor(1);
      notice.eraseWaiting(g);
      notice.draw(g, "Printing  ...  Finished");
      g.SetColor(1);
      p.kit.KeyPressed();
      p.kit.Delay(1000);
      notice.eraseFinished(g);
    } else if (KeyChar(key) == 27) {
      break;
    }
  }
  g.Close();
  p.kit.ShowText();
  if (!printFailure.empty()) ShowWarning(p.kit, HardCopyWarning(printFailure));
}

}  // namespace talverne
