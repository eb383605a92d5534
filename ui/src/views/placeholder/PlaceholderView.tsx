// A plain card for views that are still to come.
import type { ComponentChildren } from "preact";

export function PlaceholderView({ title, children }: { title: string; children?: ComponentChildren }) {
  return (
    <div class="placeholder-view">
      <strong>{title}</strong>
      {children}
    </div>
  );
}
