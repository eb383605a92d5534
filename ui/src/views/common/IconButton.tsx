// A button that shows only an icon; its tooltip is also its accessible name,
// unless an "aria-label" says more (a row's button naming its row).
import type { ButtonHTMLAttributes, ComponentChildren } from "preact";

type Props = Omit<ButtonHTMLAttributes<HTMLButtonElement>, "title" | "label"> & {
  label: string;
  children: ComponentChildren;
};

export function IconButton({ label, children, class: className, "aria-label": name, ...rest }: Props) {
  return (
    <button
      type="button"
      {...rest}
      class={`icon-button ${className ?? ""}`}
      title={label}
      aria-label={name ?? label}
    >
      {children}
    </button>
  );
}
