// @vitest-environment happy-dom
// "Start at login" against a scripted core: each time the row is shown it
// waits for the core's answer, and never offers the value an earlier opening
// read (the entry may have been made or removed meanwhile).
import { h, render } from "preact";
import { afterEach, beforeEach, expect, it } from "vitest";
import { useTransport } from "../../bridge";
import { settingsModel } from "../../models/app";
import { ScriptedCore } from "../../testSupport/scriptedCore";
import { StartAtLoginRow } from "./StartAtLoginRow";

const flush = async () => {
  for (let turn = 0; turn < 5; turn += 1) await new Promise((resolve) => setTimeout(resolve, 0));
};

let core: ScriptedCore;
let root: HTMLElement;

beforeEach(() => {
  core = new ScriptedCore("main", "held");
  useTransport(core);
  root = document.createElement("div");
  document.body.append(root);
});

afterEach(() => {
  render(null, root);
  root.remove();
});

const toggle = () => root.querySelector<HTMLElement>('[role="switch"]')!;
const shown = () => ({
  checked: toggle().getAttribute("aria-checked"),
  disabled: toggle().hasAttribute("disabled") || toggle().getAttribute("aria-disabled") === "true",
});

it("shows a reopening's own answer, not the last opening's", async () => {
  render(h(StartAtLoginRow, {}), root);
  expect(shown().disabled).toBe(true);
  await flush();
  core.answer({ ok: true });
  await flush();
  expect(shown()).toEqual({ checked: "true", disabled: false });

  // Closed, turned off elsewhere, opened again: until the core answers, the
  // switch offers nothing.
  render(null, root);
  render(h(StartAtLoginRow, {}), root);
  expect(shown().disabled).toBe(true);
  await flush();
  expect(core.calls.filter(([name]) => name === "get_start_at_login")).toHaveLength(2);
  core.answer({ ok: false });
  await flush();
  expect(shown()).toEqual({ checked: "false", disabled: false });
  expect(settingsModel.startAtLogin.value).toBe(false);
});
