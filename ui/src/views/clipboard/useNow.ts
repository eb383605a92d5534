import { useEffect, useState } from "preact/hooks";

/**
 * The current time in milliseconds, renewed every half minute while the page
 * is visible, and at once when it becomes visible again or gains focus. A
 * hidden window (the clipboard panel spends most of its life hidden) does no
 * periodic work at all.
 */
export function useNow(intervalMs = 30_000): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const renew = () => setNow(Date.now());
    let timer: number | undefined;
    const follow = () => {
      window.clearInterval(timer);
      timer = undefined;
      if (document.visibilityState !== "hidden") timer = window.setInterval(renew, intervalMs);
    };
    const onVisibility = () => {
      if (document.visibilityState !== "hidden") renew();
      follow();
    };
    follow();
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("focus", renew);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("focus", renew);
    };
  }, [intervalMs]);
  return now;
}
