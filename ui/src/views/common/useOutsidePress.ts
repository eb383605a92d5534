import { useEffect } from "preact/hooks";

type ElementRef = { current: HTMLElement | null };

/** While `active`, a mouse press outside every given element calls `onOutside`. */
export function useOutsidePress(active: boolean, refs: ElementRef[], onOutside: () => void): void {
  useEffect(() => {
    if (!active) return;
    const onMouseDown = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (refs.some((ref) => ref.current && target && ref.current.contains(target))) return;
      onOutside();
    };
    document.addEventListener("mousedown", onMouseDown);
    return () => document.removeEventListener("mousedown", onMouseDown);
  }, [active, onOutside, ...refs]);
}
