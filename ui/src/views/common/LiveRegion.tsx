// The window's polite live region: visually hidden, read by screen readers
// when its text changes. One per window, present from the first render, so
// the first message is not lost while assistive technology discovers it.
import { announcer } from "../../models/app";

export function LiveRegion() {
  const latest = announcer.latest.value;
  return (
    <div class="visually-hidden" role="status" aria-live="polite" aria-atomic="true" data-live-region="">
      {latest && <span key={latest.serial}>{latest.text}</span>}
    </div>
  );
}
