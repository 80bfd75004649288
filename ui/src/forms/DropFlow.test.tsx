import { configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { changesStore } from "../stores/changesStore";
import { changeTitle } from "../stores/changeTitle";
import { installFakeBridge, type SentCommand } from "../test/fakeBridge";
import { PG_SHOP, resetQueue } from "../test/queueRecords";
import { DropFlow } from "./DropFlow";

configure({ asyncUtilTimeout: 10_000 });
let sent: SentCommand[];
beforeEach(() => resetQueue(PG_SHOP));

const show = (onDropped = vi.fn(), onClose = vi.fn()) => {
  render(<DropFlow target={PG_SHOP} kind="enum" item={{ schema: "app", name: "mood", labels: [] }} onClose={onClose} onDropped={onDropped} />);
  return { onDropped, onClose };
};

describe("drop flow", () => {
  it("holds Proceed until the dependents are understood, then stages the drop", async () => {
    sent = installFakeBridge({
      get_object_dependencies: () => [{ deptype: "n", class: "pg_class", name: "people" }],
      build_object_ddl: () => ['DROP TYPE "app"."mood"'],
    });
    const { onDropped } = show();
    expect(await screen.findByText("people (relation)")).toBeInTheDocument();
    expect(screen.getByText("The following depend on this object and will be removed with CASCADE:")).toBeInTheDocument();
    const proceed = screen.getByRole("button", { name: "Proceed" });
    expect(proceed).toBeDisabled();
    fireEvent.click(screen.getByLabelText("I understand these will be dropped."));
    fireEvent.click(proceed);
    await waitFor(() => expect(onDropped).toHaveBeenCalled());
    expect(changesStore.getState().changesQueue.map((c) => [c.type, c.sql, c.description])).toEqual([
      ["ddl", 'DROP TYPE "app"."mood"', "Drop type mood"],
    ]);
    expect(changeTitle(changesStore.getState().changesQueue[0]!)).toBe("app.mood");
    expect(sent.find((c) => c.cmd === "build_object_ddl")!.args).toEqual({
      connectionId: "pg",
      kind: "enum",
      params: { schema: "app", name: "mood", action: { op: "drop" } },
    });
    expect(sent.find((c) => c.cmd === "get_object_dependencies")!.args).toMatchObject({ schema: "app", objectType: "enum", name: "mood" });
  });

  it("tells a trigger by its table and a routine by its argument types", async () => {
    sent = installFakeBridge({ get_object_dependencies: () => [] });
    const { rerender } = render(
      <DropFlow target={PG_SHOP} kind="trigger" item={{ schema: "app", name: "audit", table_name: "lines" }} onClose={vi.fn()} onDropped={vi.fn()} />,
    );
    await screen.findByText("No dependencies — safe to drop.");
    rerender(
      <DropFlow target={PG_SHOP} kind="function" item={{ schema: "app", name: "f", argument_types: ["integer"] }} onClose={vi.fn()} onDropped={vi.fn()} />,
    );
    await waitFor(() => expect(sent.filter((c) => c.cmd === "get_object_dependencies")).toHaveLength(2));
    expect(sent.map((c) => c.args)).toEqual([
      { connectionId: "pg", schema: "app", objectType: "trigger", name: "audit", table: "lines" },
      { connectionId: "pg", schema: "app", objectType: "function", name: "f", argumentTypes: ["integer"] },
    ]);
  });

  it("counts a failed lookup as no dependents", async () => {
    installFakeBridge({ get_object_dependencies: () => { throw "boom"; } });
    const { onClose } = show();
    expect(await screen.findByText("No dependencies — safe to drop.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Proceed" })).toBeEnabled();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onClose).toHaveBeenCalled();
    expect(changesStore.getState().changesQueue).toEqual([]);
  });

  it("keeps the dialog open with the builder's refusal, stages nothing, and closes once a retry succeeds", async () => {
    let refuse = true;
    installFakeBridge({
      get_object_dependencies: () => [],
      build_object_ddl: () => {
        if (refuse) throw "Name contains forbidden character(s): ;";
        return ['DROP TYPE "app"."mood"'];
      },
    });
    const { onClose, onDropped } = show();
    fireEvent.click(await screen.findByRole("button", { name: "Proceed" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Name contains forbidden character(s): ;");
    expect(screen.getByRole("dialog", { name: "Dependencies" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Proceed" })).toBeEnabled();
    expect(onClose).not.toHaveBeenCalled();
    expect(onDropped).not.toHaveBeenCalled();
    expect(changesStore.getState().changesQueue).toEqual([]);
    refuse = false;
    fireEvent.click(screen.getByRole("button", { name: "Proceed" }));
    await waitFor(() => expect(onDropped).toHaveBeenCalled());
    expect(onClose).toHaveBeenCalled();
    expect(changesStore.getState().changesQueue).toHaveLength(1);
  });
});
