import { act, configure, fireEvent, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { catalogStore } from "../stores/catalogStore";
import { changesStore } from "../stores/changesStore";
import { tabStore } from "../stores/tabStore";
import { installFakeBridge, type FakeHandler, type SentCommand } from "../test/fakeBridge";
import { PG_SHOP, resetWorkspace } from "../test/queueRecords";
import { connection } from "../test/records";
import { afterNextPaint } from "../forms/afterPaint";
import { createFormOpening, objectFormOpening } from "../forms/formParams";
import { renderFormTab } from "../test/formTabs";
import { changeTitle } from "../stores/changeTitle";

vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

let sent: SentCommand[];
const serve = (handlers: Record<string, FakeHandler>) => (sent = installFakeBridge(handlers));
const ddlAsks = () => sent.filter((c) => c.cmd === "build_object_ddl");

beforeEach(() => {
  tabStore.getState().reset();
  resetWorkspace(PG_SHOP);
  catalogStore.setState({ connections: [connection({ id: "pg", name: "Shop", db_type: "postgresql" })] });
});

const openForm = renderFormTab;

const stage = () => screen.getByRole("button", { name: "Stage" });

describe("form host", () => {
  it("asks for a preview on every change and lets only the newest reply land", async () => {
    const waiting: ((value: string[]) => void)[] = [];
    serve({ build_object_ddl: () => new Promise<string[]>((resolve) => waiting.push(resolve)), get_schema_graph: () => ({ tables: [], relationships: [] }) });
    openForm(createFormOpening("sequence", "public"));
    const name = screen.getByLabelText("Name");
    for (let i = 1; i <= 20; i++) fireEvent.change(name, { target: { value: "s".repeat(i) } });
    await waitFor(() => expect(ddlAsks()).toHaveLength(21));
    expect((ddlAsks().at(-1)!.args.params as { name: string }).name).toBe("s".repeat(20));
    // The newest reply arrives first, the older ones after it.
    act(() => waiting.at(-1)!(["CREATE SEQUENCE newest"]));
    act(() => waiting.slice(0, -1).forEach((resolve, i) => resolve([`CREATE SEQUENCE old${i}`])));
    fireEvent.click(screen.getByRole("button", { name: "SQL" }));
    await waitFor(() => expect(document.querySelector(".cm-content")?.textContent).toBe("CREATE SEQUENCE newest"));
  });

  it("asks once the change's frame is painted, and not at all once the form has gone", async () => {
    serve({ build_object_ddl: () => ["CREATE SEQUENCE s"] });
    const form = openForm(createFormOpening("sequence", "public"));
    await waitFor(() => expect(ddlAsks()).toHaveLength(1));
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "s" } });
    expect(ddlAsks()).toHaveLength(1);
    await waitFor(() => expect(ddlAsks()).toHaveLength(2));
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "st" } });
    form.unmount();
    // Work put off after the change's frame runs in turn, so once this has run, the ask would have been sent.
    await new Promise<void>((resolve) => afterNextPaint(resolve));
    expect(ddlAsks()).toHaveLength(2);
  });

  it("shows a request error in red and blocks Stage until a later preview succeeds", async () => {
    serve({
      build_object_ddl: (args) => {
        if ((args.params as { name: string }).name === "") throw "Name must not be empty";
        return ["CREATE SEQUENCE x"];
      },
    });
    openForm(createFormOpening("sequence", "public"));
    await waitFor(() => expect(stage()).toBeDisabled());
    // A fresh form is blank by design: its missing name shows once the form is typed in.
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "x" } });
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "" } });
    expect(await screen.findByRole("alert")).toHaveTextContent("Sequence name must not be empty");
    expect(stage()).toBeDisabled();
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "x" } });
    await waitFor(() => expect(stage()).toBeEnabled());
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["sequence", "Sequence name must not be empty"],
    ["enum", "Enum name must not be empty"],
    ["trigger", "Trigger name must not be empty"],
    ["role", "Role name must not be empty"],
  ] as const)("a fresh %s form says nothing of its blank name, Stage disabled; typed in and emptied, it says %s", async (kind, text) => {
    serve({
      // As the builder answers a blank name, whichever name it is.
      build_object_ddl: (args) => {
        if ((args.params as { name: string }).name.trim() === "") throw "Name must not be empty";
        return ["CREATE THING x"];
      },
      get_functions: () => [],
      get_tables: () => [],
      get_roles: () => [],
    });
    openForm(createFormOpening(kind, "public"));
    await waitFor(() => expect(ddlAsks().length).toBeGreaterThan(0));
    const stages = () => screen.getAllByRole("button", { name: "Stage" });
    await waitFor(() => expect(stages().every((b) => (b as HTMLButtonElement).disabled)).toBe(true));
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "x" } });
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: " " } });
    await waitFor(() => expect(screen.getAllByRole("alert").map((a) => a.textContent)).toContain(text));
    expect(screen.queryByText("Name must not be empty")).toBeNull();
    expect(stages().every((b) => (b as HTMLButtonElement).disabled)).toBe(true);
  });

  it("shows at once any other error of a fresh form's request", async () => {
    serve({ build_object_ddl: () => Promise.reject("permission denied for schema public") });
    openForm(createFormOpening("sequence", "public"));
    expect(await screen.findByRole("alert")).toHaveTextContent("permission denied for schema public");
    expect(stage()).toBeDisabled();
  });

  it.each([
    [["A", "B", "C"], ["Create ids (1/3)", "Create ids (2/3)", "Create ids (3/3)"]],
    [["A"], ["Create ids"]],
  ])("stages %j as one change a statement and closes the tab", async (statements, descriptions) => {
    serve({ build_object_ddl: () => statements });
    const opening = createFormOpening("sequence", "public");
    const { id } = openForm({ ...opening, params: { ...opening.params, name: "ids" } });
    await waitFor(() => expect(stage()).toBeEnabled());
    fireEvent.click(stage());
    await waitFor(() => expect(tabStore.getState().tabs.some((t) => t.id === id)).toBe(false));
    expect(changesStore.getState().changesQueue.map((c) => [c.type, c.sql, c.description, c.connectionId])).toEqual(
      statements.map((sql, i) => ["ddl", sql, descriptions[i], "pg"]),
    );
  });

  it("refuses to stage a routine whose definition it cannot write again", async () => {
    serve({ build_object_ddl: () => ["CREATE FUNCTION"] });
    const source =
      "CREATE OR REPLACE FUNCTION public.f()\n RETURNS integer\n LANGUAGE sql\n SECURITY DEFINER\nAS $function$select 1$function$\n";
    openForm(objectFormOpening("function", { name: "f", schema: "public", source, argument_names: [], argument_modes: [] }, "edit", null));
    expect(screen.getByRole("status")).toHaveTextContent("SECURITY DEFINER");
    await waitFor(() => expect(ddlAsks()).toHaveLength(1));
    expect(stage()).toBeDisabled();
  });

  it.each([
    ["a row's Create… given another name", objectFormOpening("trigger", { name: "trg_orders_audit", schema: "public", table_name: "orders" }, "create", "public"), "Create trg_cust_audit", "public.trg_cust_audit"],
    ["a list's Create", createFormOpening("sequence", "shop"), "Create trg_cust_audit", "shop.trg_cust_audit"],
  ])("%s is staged under the name its request acts on", async (_, opening, description, object) => {
    serve({ build_object_ddl: ({ params }) => [`CREATE THING "${(params as { name: string }).name}"`], get_functions: () => [] });
    openForm({ ...opening, description: "Create trg_orders_audit" });
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "trg_cust_audit" } });
    await waitFor(() => expect((ddlAsks().at(-1)?.args.params as { name: string }).name).toBe("trg_cust_audit"));
    await waitFor(() => expect(stage()).toBeEnabled());
    fireEvent.click(stage());
    await waitFor(() => expect(changesStore.getState().changesQueue).toHaveLength(1));
    const change = changesStore.getState().changesQueue[0]!;
    expect([change.sql, change.description, changeTitle(change)]).toEqual(['CREATE THING "trg_cust_audit"', description, object]);
  });

  it("heads the form with its mode and kind in capitals", () => {
    serve({ build_object_ddl: () => [] });
    openForm(objectFormOpening("sequence", { name: "q", schema: "public" }, "edit", null));
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("EDIT SEQUENCE");
  });
});
