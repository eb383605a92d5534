// Keeps the keyboard focus from falling to the page when the element holding
// it goes away (a completed or deleted row, a card that gives way to
// another): once the page has been redrawn, the focus goes to what `next`
// chooses, so the next Tab goes on from there rather than from the top.
import { useLayoutEffect } from "preact/hooks";

type Ref = { current: HTMLElement | null };

/**
 * While mounted, watches `ref`; when it is removed holding the focus, asks
 * `choose` (with the element, still in place) for a function that answers the
 * element to focus after the redraw.
 */
export function useFocusHandOff(ref: Ref, choose: (gone: HTMLElement) => () => HTMLElement | null): void {
  useLayoutEffect(() => {
    const element = ref.current;
    return () => {
      if (!element || !element.contains(document.activeElement)) return;
      const next = choose(element);
      // The removal and the rest of the redraw finish before this runs.
      queueMicrotask(() => {
        const active = document.activeElement;
        if (active && active !== document.body && active.isConnected) return;
        next()?.focus({ preventScroll: false });
      });
    };
  }, []);
}

/** The first of `candidates` still on the page. */
export function firstConnected(...candidates: Array<Element | null | undefined>): HTMLElement | null {
  for (const candidate of candidates) {
    if (candidate instanceof HTMLElement && candidate.isConnected) return candidate;
  }
  return null;
}
