import { useEffect, useState } from "preact/hooks";

/** The current time in milliseconds, renewed every half minute and when the window gains focus. */
export function useNow(intervalMs = 30_000): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const renew = () => setNow(Date.now());
    const timer = window.setInterval(renew, intervalMs);
    window.addEventListener("focus", renew);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("focus", renew);
    };
  }, [intervalMs]);
  return now;
}
