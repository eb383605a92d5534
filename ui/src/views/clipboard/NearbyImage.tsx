// A thumbnail in a long list that holds its picture only while its row is
// on screen or close to it. Loading lazily is only half of it: a picture
// once decoded stays in the web process while its element keeps its
// address, so scrolling through a history of hundreds of images would keep
// every one of them. Here a row that scrolls far away gives its picture up,
// and a list costs the memory of the rows in view.
import { useEffect, useRef, useState } from "preact/hooks";

/** How far outside the visible part of the list a picture is still kept. */
const nearby = "240px 0px";

interface Props {
  src: string;
  class: string;
  alt?: string;
}

// One observer per scrolling list, shared by its thumbnails.
const observers = new WeakMap<Element, IntersectionObserver>();
const watchers = new WeakMap<Element, (near: boolean) => void>();

function observerFor(root: Element | null): IntersectionObserver {
  const key = root ?? document.documentElement;
  let observer = observers.get(key);
  if (!observer) {
    observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) watchers.get(entry.target)?.(entry.isIntersecting);
      },
      { root, rootMargin: nearby },
    );
    observers.set(key, observer);
  }
  return observer;
}

/** The nearest ancestor that scrolls, the observer's root. */
function scrollingAncestor(element: Element): Element | null {
  for (let at = element.parentElement; at; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowY;
    if (overflow === "auto" || overflow === "scroll") return at;
  }
  return null;
}

export function NearbyImage({ src, class: className, alt = "" }: Props) {
  const image = useRef<HTMLImageElement>(null);
  const [near, setNear] = useState(false);
  useEffect(() => {
    const element = image.current;
    if (!element) return;
    if (typeof IntersectionObserver === "undefined") {
      setNear(true);
      return;
    }
    const observer = observerFor(scrollingAncestor(element));
    watchers.set(element, setNear);
    observer.observe(element);
    return () => {
      observer.unobserve(element);
      watchers.delete(element);
    };
  }, []);
  return <img ref={image} class={className} src={near ? src : undefined} alt={alt} decoding="async" />;
}
