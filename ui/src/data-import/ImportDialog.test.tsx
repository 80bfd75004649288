import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { changesStore } from "../stores/changesStore";
import { installFakeBridge } from "../test/fakeBridge";
import { resetQueue } from "../test/queueRecords";
import { ImportDialog } from "./ImportDialog";

const files: Record<string, string> = {
  "/d/users.csv": "id,name,extra\n1,ann,x\n2,,y\n",
  "/d/bad.json": "[{",
};
let picked: string | null = "/d/users.csv";

function bridge() {
  return installFakeBridge({
    "plugin:dialog|open": () => picked,
    "plugin:fs|read_text_file": (args) => {
      const text = files[args.path as string];
      if (text === undefined) throw `failed to open file ${args.path as string}: No such file or directory`;
      return text;
    },
  });
}

const onClose = vi.fn();
const dialog = (columns = ["id", "name"]) =>
  render(<ImportDialog open schema="public" table="users" columns={columns} onClose={onClose} />);

beforeEach(() => {
  resetQueue();
  onClose.mockReset();
  picked = "/d/users.csv";
});

describe("ImportDialog", () => {
  it("previews a chosen CSV and stages the mapped columns as one bulk insert", async () => {
    const sent = bridge();
    dialog();
    expect(screen.getByRole("button", { name: "Stage import" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Choose file" }));
    await screen.findByText("Preview (2 rows × 3 columns)");
    expect(sent[0]).toEqual({ cmd: "plugin:dialog|open", args: { filters: [{ name: "Data", extensions: ["csv", "json"] }] } });
    expect((screen.getByRole("combobox", { name: "Map id" }) as HTMLSelectElement).value).toBe("id");
    expect((screen.getByRole("combobox", { name: "Map extra" }) as HTMLSelectElement).value).toBe("<skip>");
    expect(screen.getAllByText("null")).toHaveLength(1);
    fireEvent.change(screen.getByRole("combobox", { name: "Map name" }), { target: { value: "<skip>" } });
    fireEvent.click(screen.getByRole("button", { name: "Stage import" }));
    expect(changesStore.getState().changesQueue).toMatchObject([
      { type: "bulk_insert", columns: ["id"], rows: [[1], [2]], description: "Import 2 rows into public.users" },
    ]);
    expect(onClose).toHaveBeenCalled();
  });

  it("shows a refusal in the error box and keeps the previous preview", async () => {
    bridge();
    dialog();
    fireEvent.click(screen.getByRole("button", { name: "Choose file" }));
    await screen.findByText("Preview (2 rows × 3 columns)");
    picked = "/d/bad.json";
    fireEvent.click(screen.getByRole("button", { name: "Choose file" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Invalid JSON");
    expect(screen.getByText("Preview (2 rows × 3 columns)")).toBeInTheDocument();
    picked = "/d/gone.csv";
    fireEvent.click(screen.getByRole("button", { name: "Choose file" }));
    await waitFor(() => expect(screen.getByRole("alert")).toHaveTextContent("No such file or directory"));
    expect(changesStore.getState().changesQueue).toEqual([]);
  });

  it("does nothing when the file dialog is cancelled", async () => {
    picked = null;
    const sent = bridge();
    dialog();
    fireEvent.click(screen.getByRole("button", { name: "Choose file" }));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.queryByText(/Preview/)).toBeNull();
  });

  it("offers only <skip> when the table's columns are not known", async () => {
    bridge();
    dialog([]);
    fireEvent.click(screen.getByRole("button", { name: "Choose file" }));
    const select = (await screen.findByRole("combobox", { name: "Map id" })) as HTMLSelectElement;
    expect([...select.options].map((o) => o.value)).toEqual(["<skip>"]);
  });

  it("closes without staging on Cancel", () => {
    bridge();
    dialog();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onClose).toHaveBeenCalled();
    expect(changesStore.getState().changesQueue).toEqual([]);
  });
});
