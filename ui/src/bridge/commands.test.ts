// The command map against the core's command table, read from its source:
// each row of the table is `{"name", {arguments...}, handler}`, one handler a
// row, so the rows are counted twice, by name and by handler, and a table
// written in a form this reading does not know fails here instead of passing.
import { readFileSync } from "node:fs";
import { describe, expect, expectTypeOf, it } from "vitest";
import type { Note } from "../models/notes";
import { commands } from "./commands";
import { invoke } from "./index";

const tableSource = readFileSync(new URL("../../../src/app/command_table.cpp", import.meta.url), "utf8");

/** The source without its comments, which may quote anything. */
function withoutComments(source: string): string {
  return source.replace(/\/\*[\s\S]*?\*\//g, "").replace(/\/\/[^\n]*/g, "");
}

/** The names of the table's rows: a name followed by the list of its arguments. */
function tableNames(source: string): string[] {
  return [...withoutComments(source).matchAll(/\{\s*"([^"]+)"\s*,\s*\{/g)].map((match) => match[1]);
}

function handlerCount(source: string): number {
  return [...withoutComments(source).matchAll(/\b\w+_commands::\w+\s*\}/g)].length;
}

describe("the command map", () => {
  it("reads the table's rows, and no argument for a row", () => {
    const sample = `
      // {"in_a_comment", {}, x_commands::in_a_comment},
      const ArgSpec input{"input", ArgType::Record, kRequired, {{"title", ArgType::String, kRequired}}};
      return {
        {"first", {}, x_commands::first},
        {"second",
         {{"from", ArgType::UInt64, kOptional}, {"to", ArgType::UInt64, kOptional}},
         x_commands::second},
        {"third", {id_arg(), {"category", ArgType::String, kRequired}}, y_commands::third},
      };`;
    expect(tableNames(sample)).toEqual(["first", "second", "third"]);
    expect(handlerCount(sample)).toBe(3);
  });

  it("names every command of the core's table, and no other", () => {
    const names = tableNames(tableSource);
    expect(names.length).toBeGreaterThan(0);
    expect(names.length, "rows found by name and by handler").toBe(handlerCount(tableSource));
    expect(new Set(names).size, "names are unique").toBe(names.length);
    expect(Object.keys(commands).sort()).toEqual([...names].sort());
  });

  it("takes only those names, each with its own arguments", () => {
    // Each marked call must fail the type check (tsc --noEmit); none is run.
    // @ts-expect-error a name the core does not know
    expectTypeOf(() => invoke("get_task_list")).toBeFunction();
    // @ts-expect-error a required argument left out
    expectTypeOf(() => invoke("delete_task")).toBeFunction();
    // @ts-expect-error an argument of the wrong type
    expectTypeOf(() => invoke("delete_task", { id: 7 })).toBeFunction();
    // @ts-expect-error an argument the command does not read
    expectTypeOf(() => invoke("get_tasks", { id: "a" })).toBeFunction();
    // @ts-expect-error a field of a record the command does not read
    expectTypeOf(() => invoke("create_note", { input: { body: "" } })).toBeFunction();
    expectTypeOf(() => invoke("get_tasks")).toBeFunction();
    expectTypeOf(() => invoke("get_clipboard_history", { query: null })).toBeFunction();
    expectTypeOf(invoke<"read_note">).returns.resolves.toEqualTypeOf<Note>();
  });
});
