import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { workspaceStore } from "../stores/workspaceStore";
import { usePreview } from "./usePreview";

// Each ask waits until the test answers it.
let answers: ((text: string) => void)[] = [];
const ask = () => new Promise<string>((answer) => answers.push(answer));

beforeEach(() => {
  answers = [];
  workspaceStore.getState().open("pg", "shop");
});

describe("a form's preview", () => {
  it("lands only the newest ask's reply, in the generation it was sent in, and asks again in a new one", async () => {
    const { result, rerender } = renderHook(({ key }) => usePreview(ask, key), { initialProps: { key: 1 } });
    await waitFor(() => expect(answers).toHaveLength(1));
    rerender({ key: 2 });
    await waitFor(() => expect(answers).toHaveLength(2));
    // A reconnect: what was asked before belongs to the old connection.
    act(() => void workspaceStore.getState().open("pg", "shop"));
    await waitFor(() => expect(answers).toHaveLength(3));
    for (const [index, text] of ["first", "second"].entries()) {
      await act(async () => answers[index]!(text));
      expect(result.current.text).toBe("");
    }
    await act(async () => answers[2]!("third"));
    expect(result.current).toEqual({ text: "third", error: null });
  });
});
