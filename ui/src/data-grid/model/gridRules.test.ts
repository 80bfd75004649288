import { describe, expect, it } from "vitest";
import type { ColumnInfo } from "../../api/types";
import { column } from "../../test/queueRecords";
import { pageRange, pageToGo } from "./paging";
import { placeDropdown, placeMenu, placePopover } from "./popoverPlace";
import { takesTypedStart, typedCharacter } from "./cellEditor";
import { deletionFor, keepSelection, selectionKey } from "./selection";
import { smartSort, sortIsCheap } from "./smartSort";
import { typeLabel } from "./typeLabel";

const typed = (name: string, data_type: string): ColumnInfo => column(name, { data_type });

describe("typeLabel", () => {
  it.each([
    ["integer", "int"],
    ["BIGINT", "int8"],
    ["character varying", "varchar"],
    ["Timestamp With Time Zone", "timestamptz"],
    ["time without time zone", "time"],
    ["double precision", "float8"],
    ["real", "float4"],
    ["jsonb", "jsonb"],
    ["varchar(20)", "varchar(20)"],
  ])("%s → %s", (type, label) => expect(typeLabel(type)).toBe(label));
});

describe("smartSort", () => {
  it.each<[string, ColumnInfo[], ReturnType<typeof smartSort>]>([
    ["created_at before id", [typed("id", "integer"), typed("created_at", "timestamp")], { column: "created_at", order: "desc" }],
    ["updated_at wins over created_at", [typed("created_at", "date"), typed("Updated_At", "text")], { column: "Updated_At", order: "desc" }],
    ["only text id and name: none", [typed("id", "text"), typed("name", "text")], null],
    ["sort_order integer ascending", [typed("label", "text"), typed("sort_order", "integer")], { column: "sort_order", order: "asc" }],
    ["first date-typed column", [typed("a", "text"), typed("born", "date"), typed("due", "datetime")], { column: "born", order: "desc" }],
    ["_at name without date type", [typed("seen_at", "text")], { column: "seen_at", order: "desc" }],
    ["_on name", [typed("valid_on", "text")], { column: "valid_on", order: "desc" }],
    ["last_ prefix", [typed("last_login", "text")], { column: "last_login", order: "desc" }],
    ["numeric id", [typed("name", "text"), typed("id", "bigint")], { column: "id", order: "desc" }],
    ["numeric _id", [typed("owner_id", "int4"), typed("x", "text")], { column: "owner_id", order: "desc" }],
    ["text id passed over for numeric uid", [typed("id", "uuid"), typed("uid", "int8")], { column: "uid", order: "desc" }],
    ["priority", [typed("priority", "smallint")], { column: "priority", order: "desc" }],
    ["version", [typed("version", "numeric")], { column: "version", order: "desc" }],
    ["qty", [typed("qty", "real")], { column: "qty", order: "desc" }],
    ["nothing numeric", [typed("qty", "text")], null],
  ])("%s", (_, columns, expected) => expect(smartSort(columns)).toEqual(expected));
});

describe("sortIsCheap", () => {
  const hints = (indexed: string[], estimated: number | null) => ({ indexed_columns: indexed, estimated_rows: estimated });
  it.each<[string, Parameters<typeof sortIsCheap>[1], number | null, boolean]>([
    ["a big table whose column no index leads", hints(["id"], 2_000_000), 2_000_000, false],
    ["a big table whose column leads an index", hints(["at", "id"], 2_000_000), 2_000_000, true],
    ["a small table by its estimate", hints([], 99_999), 5_000_000, true],
    ["the estimate decides over the count", hints([], 100_000), 10, false],
    ["no estimate: the count decides", hints([], null), 120, true],
    ["no estimate, a big count", hints([], null), 100_000, false],
    ["no hints: the count decides", undefined, 120, true],
    ["nothing known", undefined, null, false],
  ])("%s", (_, given, total, cheap) => expect(sortIsCheap("at", given, total)).toBe(cheap));
});

describe("pageRange", () => {
  it.each([
    [1, 50, 0, "1-0 of 0", "1/1"],
    [3, 50, 120, "101-120 of 120", "3/3"],
    [1, 200, 120, "1-120 of 120", "1/1"],
    [9, 50, 120, "101-120 of 120", "3/3"],
  ])("page %i size %i of %i", (page, size, total, text, pages) => {
    const r = pageRange(page, size, total);
    expect(`${r.first}-${r.last} of ${r.total}`).toBe(text);
    expect(`${r.shown}/${r.pages}`).toBe(pages);
  });
});

describe("pageToGo", () => {
  it.each<[string, number | null]>([
    ["7", 7],
    [" 12 ", 12],
    ["0", 1],
    ["400001", 400_000],
    ["-3", null],
    ["2.5", null],
    ["", null],
    ["x", null],
  ])("%j of 400,000 pages", (typed, page) => expect(pageToGo(typed, 400_000)).toBe(page));
});

describe("selection keys", () => {
  it("keeps located rows still on the page and drops rows selected by position", () => {
    const a = selectionKey({ id: 1 }, 0);
    const b = selectionKey({ id: 2 }, 1);
    const byPosition = selectionKey({}, 0);
    expect(byPosition).toBe("#0");
    expect(keepSelection(new Set([a, b, byPosition]), [b, selectionKey({ id: 3 }, 1), "#0"])).toEqual(new Set([b]));
  });

  it("a row's key does not depend on where it stands", () => {
    expect(selectionKey({ ctid: "(0,1)" }, 0)).toBe(selectionKey({ ctid: "(0,1)" }, 7));
  });
});

describe("placePopover", () => {
  it.each([
    ["below the cell", { left: 100, top: 100, bottom: 136 }, { left: 100, top: 144 }],
    ["above when it would pass the bottom", { left: 100, top: 700, bottom: 736 }, { left: 100, top: 372 }],
    ["kept inside on the right", { left: 1100, top: 100, bottom: 136 }, { left: 824, top: 144 }],
    ["kept inside on the left", { left: -20, top: 100, bottom: 136 }, { left: 16, top: 144 }],
  ])("%s", (_, cell, expected) => expect(placePopover(cell, 360, 320, 1200, 800)).toEqual(expected));
});

describe("typing on a focused cell", () => {
  const plain = { ctrlKey: false, metaKey: false, altKey: false };
  it.each<[string, Partial<typeof plain>, string | null]>([
    ["x", {}, "x"],
    [" ", {}, " "],
    ["é", {}, "é"],
    ["😀", {}, "😀"],
    ["x", { ctrlKey: true }, null],
    ["x", { metaKey: true }, null],
    ["x", { altKey: true }, null],
    ["Enter", {}, null],
    ["F2", {}, null],
    ["Dead", {}, null],
  ])("%j with %j types %j", (key, modifiers, typed) => expect(typedCharacter(key, { ...plain, ...modifiers })).toBe(typed));

  it.each([
    ["text", false, true],
    ["number", false, true],
    ["datetime", false, true],
    ["date", false, false],
    ["time", false, false],
    ["boolean", false, false],
    ["text", true, false],
  ] as const)("a %s editor (choices: %s) starts with the character: %s", (kind, choices, takes) =>
    expect(takesTypedStart(kind, choices)).toBe(takes),
  );
});

describe("deletionFor", () => {
  it.each([
    ["the focused loaded row", 3, 1, [], [], { kind: "loaded", positions: [2] }],
    ["the selected rows rather than the focused one", 3, 1, [0, 4], [], { kind: "loaded", positions: [0, 4] }],
    ["the selected rows not already being deleted", 0, 1, [0, 4], [1], { kind: "loaded", positions: [4] }],
    ["a new row, taken back", 0, 2, [], [], { kind: "new", index: 0 }],
    ["nothing on a row already being deleted", 2, 1, [], [2], null],
  ] as const)("%s", (_, row, newRows, selected, deleted, expected) =>
    expect(deletionFor(row, newRows, selected, new Set(deleted))).toEqual(expected),
  );
});

describe("placeDropdown", () => {
  const field = (top: number, left = 100) => ({ left, top, bottom: top + 30 });
  it.each([
    ["below the field when it fits", field(100), 200, { left: 100, top: 134, maxHeight: 200 }],
    ["above the field near the window's bottom", field(700), 200, { left: 100, top: 496, maxHeight: 200 }],
    ["below, cut to the room, when neither side holds it and below has more", field(300), 600, { left: 100, top: 334, maxHeight: 418 }],
    ["kept inside the window's right edge", field(100, 900), 200, { left: 1024 - 16 - 360, top: 134, maxHeight: 200 }],
  ])("%s", (_, at, height, expected) => expect(placeDropdown(at, 360, height, 1024, 768)).toEqual(expected));
});

describe("placeMenu", () => {
  it.each([
    ["right of and below the point", 100, 100, { left: 100, top: 100 }],
    ["flipped left and up near the corner", 1000, 700, { left: 800, top: 450 }],
  ])("%s", (_, x, y, expected) => expect(placeMenu(x, y, 200, 250, 1024, 768)).toEqual(expected));
});
