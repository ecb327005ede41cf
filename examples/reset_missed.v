// A reset that misses a register, for the README's example of unknowns:
// armed is left out of the reset. In an RTL simulation its x makes
// "if (armed)" take the else branch, so busy looks reset; started with
// unknown registers, quillet-run --reset-report names armed.
module reset_missed(input clk, input rst, input go, output reg busy, output reg [3:0] count);
  reg armed;
  always @(posedge clk)
    if (rst) begin
      busy <= 1'b0;
      count <= 4'd0;
    end else begin
      if (armed) busy <= 1'b1;
      else busy <= 1'b0;
      if (go) armed <= ~armed;
      if (busy) count <= count + 4'd1;
    end
endmodule
