import { act, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { workspaceStore } from "../stores/workspaceStore";
import { installFakeBridge, type FakeHandler, type SentCommand } from "../test/fakeBridge";
import { PG_SHOP, resetQueue } from "../test/queueRecords";
import { DependentsView } from "../forms/DependenciesDialog";
import { toastStore } from "../stores/toastStore";
import { confirmsDrop, SchemaMenu } from "./SchemaMenu";

configure({ asyncUtilTimeout: 10_000 });

let sent: SentCommand[];
const server = (handlers: Record<string, FakeHandler> = {}) => {
  sent = installFakeBridge({
    get_databases: () => ["shop"],
    get_schemas: () => ["public", "audit"],
    get_tables: () => [],
    ...handlers,
  });
};
const sentOf = (cmd: string) => sent.filter((c) => c.cmd === cmd).map((c) => c.args);

beforeEach(() => {
  resetQueue(PG_SHOP);
  toastStore.setState({ notifications: [] });
  workspaceStore.setState({ currentSchema: "Audit Log" });
});

const show = () => render(<SchemaMenu connectionId="pg" />);
const openMenuEntry = (entry: string) => {
  fireEvent.click(screen.getByRole("button", { name: "Schema menu" }));
  fireEvent.click(screen.getByRole("menuitem", { name: entry }));
};

describe("the schema menu", () => {
  it.each([
    ["Audit Log", "Audit Log", true],
    ["audit log", "Audit Log", false],
    ["Audit Log ", "Audit Log", false],
  ])("typing %j confirms the drop of %j: %s", (typed, schema, ok) => expect(confirmsDrop(typed, schema)).toBe(ok));

  it("creates a schema with the name as typed, shows a refusal, and refreshes after success", async () => {
    server({
      create_schema: ({ name }) => {
        if (name === "") throw "Name must not be empty";
        return null;
      },
    });
    show();
    fireEvent.click(screen.getByRole("button", { name: "New schema" }));
    const dialog = screen.getByRole("dialog", { name: "New Schema" });
    expect(dialog).toHaveTextContent("Create a new schema in the current database.");
    fireEvent.click(within(dialog).getByRole("button", { name: "Create" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("Name must not be empty");
    fireEvent.change(within(dialog).getByPlaceholderText("Schema name"), { target: { value: " Mixed Case" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Create" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(sentOf("create_schema")).toEqual([
      { connectionId: "pg", name: "" },
      { connectionId: "pg", name: " Mixed Case" },
    ]);
    await waitFor(() => expect(sentOf("get_tables")).toHaveLength(1));
  });

  it("holds the primary button while its request runs", async () => {
    let answer: (value: unknown) => void = () => {};
    server({ rename_schema: () => new Promise((resolve) => (answer = resolve)) });
    show();
    openMenuEntry("Rename");
    const dialog = screen.getByRole("dialog", { name: "Rename Audit Log" });
    fireEvent.change(within(dialog).getByPlaceholderText("New name"), { target: { value: "Audit" } });
    const rename = within(dialog).getByRole("button", { name: "Rename" });
    fireEvent.click(rename);
    expect(rename).toBeDisabled();
    fireEvent.click(rename);
    expect(sentOf("rename_schema")).toEqual([{ connectionId: "pg", oldName: "Audit Log", newName: "Audit" }]);
    await act(async () => answer(null));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("drops a schema with dependents only when its name is typed exactly, with cascade", async () => {
    server({
      get_object_dependencies: () => [{ deptype: "n", class: "table", name: "entries" }],
      drop_schema: () => null,
    });
    show();
    openMenuEntry("Drop");
    expect(await screen.findByText("entries (table)")).toBeInTheDocument();
    expect(sentOf("get_object_dependencies")).toEqual([
      { connectionId: "pg", schema: "Audit Log", objectType: "schema", name: "Audit Log" },
    ]);
    const confirm = screen.getByRole("dialog", { name: "Drop Schema: Audit Log" });
    fireEvent.change(within(confirm).getByPlaceholderText("Type the schema name"), { target: { value: "audit log" } });
    fireEvent.click(within(confirm).getByRole("button", { name: "Drop Schema" }));
    expect(within(confirm).getByRole("alert")).toHaveTextContent("Name does not match");
    expect(sentOf("drop_schema")).toEqual([]);
    fireEvent.change(within(confirm).getByPlaceholderText("Type the schema name"), { target: { value: "Audit Log" } });
    expect(within(confirm).queryByRole("alert")).toBeNull();
    fireEvent.click(within(confirm).getByRole("button", { name: "Drop Schema" }));
    await waitFor(() => expect(screen.queryAllByRole("dialog")).toHaveLength(0));
    expect(sentOf("drop_schema")).toEqual([{ connectionId: "pg", name: "Audit Log", cascade: true }]);
  });

  it("a drop with dependents is one dialog listing them by kind; one Escape closes it, back on the menu button; a drop is told", async () => {
    server({
      get_object_dependencies: () => [
        { deptype: "n", class: "pg_class: r", name: "entries" },
        { deptype: "n", class: "pg_trigger", name: "entries_audit" },
      ],
      drop_schema: () => null,
    });
    show();
    openMenuEntry("Drop");
    const confirm = await screen.findByRole("dialog", { name: "Drop Schema: Audit Log" });
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    expect(within(confirm).getByRole("list")).toHaveTextContent("entries (table)entries_audit (trigger)");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryAllByRole("dialog")).toHaveLength(0);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Schema menu" }));

    openMenuEntry("Drop");
    const again = await screen.findByRole("dialog", { name: "Drop Schema: Audit Log" });
    fireEvent.change(within(again).getByPlaceholderText("Type the schema name"), { target: { value: "Audit Log" } });
    fireEvent.click(within(again).getByRole("button", { name: "Drop Schema" }));
    await waitFor(() => expect(screen.queryAllByRole("dialog")).toHaveLength(0));
    expect(toastStore.getState().notifications.map((n) => [n.message, n.type])).toEqual([["Schema Audit Log dropped", "success"]]);
  });

  it("the view-only Dependencies speaks of what depends, offers no drop, and names a trigger as one", () => {
    render(<DependentsView dependents={[{ name: "entries_audit", class: "pg_trigger" }]} onClose={() => {}} />);
    const dialog = screen.getByRole("dialog", { name: "Dependencies" });
    expect(dialog).toHaveTextContent("The following depend on this object:");
    expect(dialog).toHaveTextContent("entries_audit (trigger)");
    expect(dialog).not.toHaveTextContent(/CASCADE|dropped/);
    expect(within(dialog).queryByRole("checkbox")).toBeNull();
    expect(within(dialog).getAllByRole("button").map((b) => b.textContent)).toEqual(["Close"]);
  });

  it("drops an empty schema without typing, and opens nothing when the lookup fails", async () => {
    let fail = false;
    server({
      get_object_dependencies: () => (fail ? Promise.reject("Connection not found") : []),
      drop_schema: () => null,
    });
    show();
    openMenuEntry("Drop");
    const confirm = await screen.findByRole("dialog", { name: "Drop Schema: Audit Log" });
    expect(confirm).toHaveTextContent("No dependencies — drop this empty schema?");
    fireEvent.click(within(confirm).getByRole("button", { name: "Drop Schema" }));
    await waitFor(() => expect(screen.queryAllByRole("dialog")).toHaveLength(0));
    expect(sentOf("drop_schema")).toEqual([{ connectionId: "pg", name: "Audit Log", cascade: false }]);
    fail = true;
    openMenuEntry("Drop");
    await waitFor(() => expect(sentOf("get_object_dependencies")).toHaveLength(2));
    expect(screen.queryAllByRole("dialog")).toHaveLength(0);
  });

  it("offers no schema menu without a current schema", () => {
    server();
    workspaceStore.setState({ currentSchema: null });
    show();
    expect(screen.getByRole("button", { name: "New schema" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Schema menu" })).toBeNull();
  });
});
