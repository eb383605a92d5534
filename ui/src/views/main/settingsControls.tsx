// The building blocks of the settings dialog's rows: a labelled row and an
// on/off switch.
import type { ComponentChildren } from "preact";

export function Switch({
  label,
  checked,
  disabled = false,
  onChange,
}: {
  label: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <button
      type="button"
      role="switch"
      class="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={() => onChange(!checked)}
    >
      <span class="switch-knob" />
    </button>
  );
}

export function Row({ label, help, children }: { label: string; help?: string; children: ComponentChildren }) {
  return (
    <div class="settings-row">
      <div class="settings-row-text">
        <div class="settings-row-label">{label}</div>
        {help && <div class="settings-row-help">{help}</div>}
      </div>
      {children}
    </div>
  );
}
