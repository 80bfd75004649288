import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { catalogStore } from "../stores/catalogStore";
import { changesStore } from "../stores/changesStore";
import { installFakeBridge } from "../test/fakeBridge";
import { SQLITE_DEMO, openWorkspace, resetQueue } from "../test/queueRecords";
import { connection } from "../test/records";
import { resetStores } from "../test/resetStores";
import { PendingChangesButton } from "./PendingChangesButton";

const store = () => changesStore.getState();
const effects = { closeTabsForTable: vi.fn(), reloadActiveTable: vi.fn(), refreshTree: vi.fn() };
const popover = () => screen.queryByRole("region", { name: "Pending Changes" });
const stageEdit = () => store().stageCellEdit("public", "users", { id: 1 }, { name: "ann" }, { name: "eve" });

beforeEach(() => {
  resetStores();
  resetQueue();
  catalogStore.setState({ connections: [connection({ id: "pg", name: "Shop PG" })] });
});

describe("PendingChangesButton", () => {
  it("opens only when the queue holds something, and shows the pending count", () => {
    store().toggleChangesPanel();
    render(<PendingChangesButton effects={effects} />);
    fireEvent.click(screen.getByRole("button", { name: "Changes queue" }));
    expect(popover()).toBeNull();
    act(() => void stageEdit());
    expect(screen.getByRole("button", { name: "Changes queue" })).toHaveTextContent("1");
    fireEvent.click(screen.getByRole("button", { name: "Changes queue" }));
    expect(popover()).not.toBeNull();
    expect(within(popover()!).getByText("public.users")).toBeInTheDocument();
    expect(popover()!.querySelector(".change-card__edit")).toHaveTextContent("name: ann → eve");
  });

  it("the SQL view lists only the statements still to commit", () => {
    const done = store().addChange({ type: "ddl", sql: "CREATE TABLE done ()", description: "Create done" });
    store().addChange({ type: "ddl", sql: "CREATE TABLE waits ()", description: "Create waits" });
    store().markChangeCommitted(done);
    render(<PendingChangesButton effects={effects} />);
    fireEvent.click(screen.getByRole("button", { name: "SQL" }));
    const shown = [...popover()!.querySelectorAll(".change-sql pre")].map((pre) => pre.textContent);
    expect(shown).toEqual(["CREATE TABLE waits ()"]);
    expect(screen.getByRole("button", { name: /Commit All/ })).toHaveTextContent("Commit All (1)");
  });

  it("switches to the SQL previews", () => {
    stageEdit();
    render(<PendingChangesButton effects={effects} />);
    fireEvent.click(screen.getByRole("button", { name: "SQL" }));
    expect(screen.getByText(`UPDATE "public"."users" SET "name" = 'eve' WHERE "id" = 1`)).toBeInTheDocument();
  });

  it("commits on Ctrl+S whenever changes are pending, the popover open or closed", async () => {
    const sent = installFakeBridge({ execute_change: () => null });
    render(<PendingChangesButton effects={effects} />);
    const idle = new KeyboardEvent("keydown", { key: "s", ctrlKey: true, cancelable: true });
    window.dispatchEvent(idle);
    expect(idle.defaultPrevented).toBe(false);
    act(() => void stageEdit());
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(popover()).toBeNull();
    const event = new KeyboardEvent("keydown", { key: "S", ctrlKey: true, cancelable: true });
    await act(async () => void window.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    await vi.waitFor(() => expect(store().changesQueue[0]!.status).toBe("committed"));
    expect(sent).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Changes queue" }));
    expect(screen.getByRole("button", { name: /Commit All \(0\)/ })).toBeDisabled();
    expect(screen.getByLabelText("Committed")).toBeInTheDocument();
  });

  it("hints the commit key as Linux writes it", () => {
    stageEdit();
    render(<PendingChangesButton effects={effects} />);
    expect(screen.getByRole("button", { name: /Commit All \(1\)/ })).toHaveTextContent("Ctrl+S");
  });

  it("previews a MariaDB change quoted as MariaDB runs it", () => {
    catalogStore.setState({ connections: [connection({ id: "pg", name: "Maria", db_type: "mariadb" })] });
    store().addChange({ type: "insert", schema: "shop", table: "items", primaryKey: {}, newData: {} });
    render(<PendingChangesButton effects={effects} />);
    fireEvent.click(screen.getByRole("button", { name: "SQL" }));
    expect(screen.getByText("INSERT INTO `shop`.`items` () VALUES ()")).toBeInTheDocument();
  });

  it("reverts a pending entry and clears every entry", () => {
    stageEdit();
    store().addChange({ type: "ddl", sql: "CREATE TABLE x ()" });
    store().markChangeFailed("ch-2", "syntax error");
    render(<PendingChangesButton effects={effects} />);
    expect(screen.getByText("syntax error")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Revert change" }));
    expect(store().changesQueue.map((c) => c.id)).toEqual(["ch-2"]);
    fireEvent.click(screen.getByRole("button", { name: "Clear All" }));
    expect(store().changesQueue).toEqual([]);
    expect(popover()).toBeNull();
  });

  it("marks the entries of a connection that is not open as waiting for it", () => {
    stageEdit();
    openWorkspace(SQLITE_DEMO);
    render(<PendingChangesButton effects={effects} />);
    expect(screen.getByText("Waits for Shop PG (shop)")).toBeInTheDocument();
  });

  it("closes on a press outside", () => {
    stageEdit();
    render(<PendingChangesButton effects={effects} />);
    fireEvent.mouseDown(document.body);
    expect(popover()).toBeNull();
  });
});
