import { act, fireEvent, render, screen } from "@testing-library/react";
import { createRef, useState } from "react";
import { describe, expect, it } from "vitest";
import { ChoiceSelect } from "./ChoiceSelect";

function Owner({ refuse = false, options }: { refuse?: boolean; options: string[] }) {
  const [value, setValue] = useState("a");
  const [, setDraws] = useState(0);
  return (
    <>
      <ChoiceSelect aria-label="Letter" value={value} onChoose={(next) => refuse || setValue(next)}>
        {options.map((option) => (
          <option key={option} value={option}>
            {option}
          </option>
        ))}
      </ChoiceSelect>
      <button type="button" onClick={() => setDraws((count) => count + 1)}>
        Draw again
      </button>
    </>
  );
}

const picker = () => screen.getByRole<HTMLSelectElement>("combobox", { name: "Letter" });

describe("ChoiceSelect", () => {
  it("shows its value, and a pick once its owner takes it", () => {
    render(<Owner options={["a", "b", "c"]} />);
    expect(picker()).toHaveValue("a");
    fireEvent.change(picker(), { target: { value: "c" } });
    expect(picker()).toHaveValue("c");
  });

  it("shows its value again when the owner refuses a pick", () => {
    render(<Owner refuse options={["a", "b", "c"]} />);
    fireEvent.change(picker(), { target: { value: "b" } });
    expect(picker()).toHaveValue("a");
  });

  it("leaves a pick alone when it is drawn again before the pick's change event", () => {
    render(<Owner options={["a", "b", "c"]} />);
    picker().value = "b";
    fireEvent.click(screen.getByRole("button", { name: "Draw again" }));
    expect(picker()).toHaveValue("b");
    fireEvent.change(picker());
    expect(picker()).toHaveValue("b");
  });

  it("shows its value again when the options change", () => {
    const { rerender } = render(<Owner options={["a", "b"]} />);
    act(() => {
      picker().value = "b";
    });
    rerender(<Owner options={["c", "a", "b"]} />);
    expect(picker()).toHaveValue("a");
  });

  it("shows the first option that can be chosen while its value is not offered, as on its first draw", () => {
    const { rerender } = render(<Owner options={["b", "c"]} />);
    expect(picker()).toHaveValue("b");
    rerender(<Owner options={["c", "b"]} />);
    expect(picker()).toHaveValue("c");
  });

  it("hands its element to the owner's ref", () => {
    const ref = createRef<HTMLSelectElement>();
    render(
      <ChoiceSelect ref={ref} aria-label="Letter" value="a" onChoose={() => {}}>
        <option value="a">a</option>
      </ChoiceSelect>,
    );
    expect(ref.current).toBe(picker());
  });
});
