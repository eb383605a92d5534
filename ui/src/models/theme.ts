// The theme preference shared by all windows through local storage and the
// "app:theme_changed" event, and its application to this document.
import { effect, signal } from "@preact/signals";
import { emit, listen } from "../bridge";

export type ThemePreference = "light" | "dark" | "system";
export type ResolvedTheme = "light" | "dark";

export const themeStorageKey = "vyn_theme_preference";
export const themeChangedEvent = "app:theme_changed";

export function parseThemePreference(value: unknown): ThemePreference | null {
  return value === "light" || value === "dark" || value === "system" ? value : null;
}

export function resolveTheme(preference: ThemePreference, systemPrefersDark: boolean): ResolvedTheme {
  if (preference === "system") return systemPrefersDark ? "dark" : "light";
  return preference;
}

function readStored(): string | null {
  try {
    return localStorage.getItem(themeStorageKey);
  } catch {
    return null;
  }
}

function darkQuery(): MediaQueryList | undefined {
  try {
    return window.matchMedia?.("(prefers-color-scheme: dark)");
  } catch {
    return undefined;
  }
}

export class ThemeController {
  readonly themePreference = signal<ThemePreference>(parseThemePreference(readStored()) ?? "system");
  readonly resolvedTheme = signal<ResolvedTheme>("light");

  /** Applies the preference and follows every source of change; returns release. */
  connect(): () => void {
    let releaseSources: Array<() => void> = [];
    const releaseAll = () => {
      releaseSources.forEach((release) => release());
      releaseSources = [];
    };
    const stopEffect = effect(() => {
      const preference = this.themePreference.value;
      this.apply(preference);
      releaseAll();
      releaseSources = this.subscribe(preference);
    });
    return () => {
      stopEffect();
      releaseAll();
    };
  }

  setThemePreference(preference: ThemePreference): void {
    this.themePreference.value = preference;
    try {
      localStorage.setItem(themeStorageKey, preference);
    } catch {
      // A window without storage still themes itself and tells the others.
    }
    this.apply(preference);
    emit(themeChangedEvent, { theme: preference }).catch(() => {});
  }

  private adopt(value: unknown): void {
    const preference = parseThemePreference(value);
    if (!preference) return;
    this.themePreference.value = preference;
    this.apply(preference);
  }

  private apply(preference: ThemePreference): void {
    const resolved = resolveTheme(preference, darkQuery()?.matches ?? false);
    this.resolvedTheme.value = resolved;
    const root = document.documentElement;
    root.setAttribute("data-theme", resolved);
    root.classList.toggle("dark", resolved === "dark");
  }

  private subscribe(preference: ThemePreference): Array<() => void> {
    const releases: Array<() => void> = [];
    try {
      releases.push(
        listen<unknown>(themeChangedEvent, (payload) => {
          if (payload && typeof payload === "object" && "theme" in payload) {
            this.adopt((payload as { theme: unknown }).theme);
          }
        }),
      );
    } catch {
      // Without events the storage and focus re-reads still converge.
    }
    const onStorage = (event: StorageEvent) => {
      if (event.key === themeStorageKey) this.adopt(event.newValue);
    };
    const onFocus = () => this.adopt(readStored());
    window.addEventListener("storage", onStorage);
    window.addEventListener("focus", onFocus);
    releases.push(() => window.removeEventListener("storage", onStorage));
    releases.push(() => window.removeEventListener("focus", onFocus));
    const query = darkQuery();
    if (preference === "system" && query) {
      const onSystemChange = () => this.apply("system");
      query.addEventListener("change", onSystemChange);
      releases.push(() => query.removeEventListener("change", onSystemChange));
    }
    return releases;
  }
}
